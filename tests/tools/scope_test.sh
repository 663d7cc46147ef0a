#!/usr/bin/env bash
# Test of InstallScope through tools/package with this build's programs, under Wine: the
# manifest's requested level read from the setup.exe each scope ships (folder and one-file
# form); the one-file installers of a per-user product and of an "ask" product install silently
# for the current user (files below the user's programs folder, the entry under
# HKEY_CURRENT_USER with /CURRENTUSER in its removal command, nothing under HKEY_LOCAL_MACHINE),
# and "ask" with /ALLUSERS for all users; the package manager's manifest of a one-file
# installer carries that file's hash and the scopes. The product is a copy of the demo product
# under its own key and name, without shortcuts or file types, so that it meets no other test's
# installation. Removal through either entry is tested by test_setup_install.
#   scope_test.sh SOURCE_DIR WINDOWS_BUILD_DIR SCRATCH_DIR
set -uo pipefail
source_dir=$1
export NUVEX_PACKAGE_WINBUILD=$2
scratch=$3

. "$source_dir/tests/tools/testlib.sh"
testlib_start "$scratch"
testlib_use_native_cfgcheck "$source_dir"

key=NuVexScopeTest$$
name="NuVex Scope Test $$"
tail="Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\$key"
machine_dest="C:\\NuVex Scope Test $$ machine"
local_appdata=$(wine reg query 'HKCU\Software\Microsoft\Windows\CurrentVersion\Explorer\Shell Folders' \
  /v 'Local AppData' 2>/dev/null | tr -d '\r' | sed -n 's/^ *Local AppData *REG_SZ *//p')
[ -n "$local_appdata" ] || fail "Wine names no local application-data folder"
user_dest="$local_appdata\\Programs\\$name"
unix_of() { local p=${1#C:}; printf '%s/drive_c%s' "$WINEPREFIX" "${p//\\//}"; }

clean() {
  for root in HKLM HKCU; do wine reg delete "$root\\$tail" /f /reg:32 >/dev/null 2>&1; done
  wine reg delete "HKCU\\Software\\$key" /f >/dev/null 2>&1
  rm -rf -- "$(unix_of "$user_dest")" "$(unix_of "$machine_dest")"
}
trap clean EXIT
entry_value() { # root value
  wine reg query "$1\\$tail" /v "$2" /reg:32 2>/dev/null | tr -d '\r' | sed -n "s/^ *$2 *REG_SZ *//p"
}
entry_exists() { wine reg query "$1\\$tail" /reg:32 >/dev/null 2>&1; }
level_of() { grep -a -o 'requestedExecutionLevel level="[A-Za-z]*"' "$1" | sed 's/.*level="//; s/"$//' | sort -u | tr '\n' ' '; }

# The products: one per scope.
for scope in machine user ask; do
  mkdir "product-$scope"
  cp -r -- "$source_dir/samples/demo-product/." "product-$scope/"
  sed -i -e "s/^IniKey=.*/IniKey=$key/" -e "s/^AppName=.*/AppName=$name/" -e "s/^InstallPath=.*/InstallPath=$name/" \
    -e '/^\(FileTypes\|DesktopIcon\|StartmenuOpts\|StartmenuUninstall\|StartmenuName\|AddToFirewall\)=/d' \
    "product-$scope/setup.cfg"
  [ "$scope" = machine ] || echo "InstallScope=$scope" >>"product-$scope/setup.cfg"
done

# 1. The level each form of each scope's setup.exe asks for.
for scope in machine user ask; do
  expected=requireAdministrator
  [ "$scope" = machine ] || expected=asInvoker
  for form in folder onefile; do
    options=()
    [ "$form" = onefile ] && options+=(--onefile)
    out="$scope-$form"
    [ "$scope-$form" = user-onefile ] && options+=(--winget NuVex.ScopeTest)
    if "$source_dir/tools/package" "${options[@]}" "product-$scope" "$out" >"$out.log" 2>&1; then
      [ "$(level_of "$out/setup.exe")" = "$expected " ] ||
        fail "$scope $form: setup.exe asks for \"$(level_of "$out/setup.exe")\", not $expected"
    else
      fail "$scope $form: packaging failed: $(cat "$out.log")"
    fi
  done
done
[ "$(ls ask-onefile)" = setup.exe ] || fail "the one-file form holds more than setup.exe: $(ls ask-onefile)"

# 2. The one-file per-user installers, silently: for the current user.
install() { # folder, switches...
  local folder=$1
  shift
  (cd -- "$folder" && "$source_dir/tools/wine-run" setup.exe /VERYSILENT "$@" >/dev/null 2>&1)
}
for run in "user-onefile" "ask-onefile /CURRENTUSER"; do
  read -r folder switch <<<"$run"
  clean
  install "$folder" ${switch:+"$switch"}
  code=$?
  [ "$code" -eq 0 ] || fail "$run: exit code $code"
  [ -f "$(unix_of "$user_dest")/readme.txt" ] || fail "$run: no readme.txt in $user_dest"
  expected="\"$user_dest\\Setup.exe\" -remove \"$key\" /CURRENTUSER"
  [ "$(entry_value HKCU UninstallString)" = "$expected" ] ||
    fail "$run: UninstallString \"$(entry_value HKCU UninstallString)\", not \"$expected\""
  [ "$(entry_value HKCU UninstallPath)" = "$user_dest" ] || fail "$run: UninstallPath $(entry_value HKCU UninstallPath)"
  if entry_exists HKLM; then fail "$run: an entry under HKEY_LOCAL_MACHINE"; fi
  # The installed uninstaller is the per-user program too.
  [ "$(level_of "$(unix_of "$user_dest")/setup.exe")" = "asInvoker " ] ||
    fail "$run: the installed setup.exe asks for $(level_of "$(unix_of "$user_dest")/setup.exe")"
done

# 3. "ask" with /ALLUSERS (an administrator's run, which Wine's rights make elevated): for all
# users, where /DIR says.
clean
install ask-onefile /ALLUSERS "/DIR=$machine_dest"
code=$?
[ "$code" -eq 0 ] || fail "ask /ALLUSERS: exit code $code"
[ -f "$(unix_of "$machine_dest")/readme.txt" ] || fail "ask /ALLUSERS: no readme.txt in $machine_dest"
[ "$(entry_value HKLM UninstallString)" = "\"$machine_dest\\Setup.exe\" -remove \"$key\"" ] ||
  fail "ask /ALLUSERS: UninstallString \"$(entry_value HKLM UninstallString)\""
if entry_exists HKCU; then fail "ask /ALLUSERS: an entry under HKEY_CURRENT_USER"; fi

# 4. The package manager's manifest of the one-file per-user installer: that file's hash, the
# user scope.
python3 - user-onefile <<'PY' || fail "the one-file installer's manifest"
import hashlib, sys, yaml
folder = sys.argv[1]
with open(folder + "/NuVex.ScopeTest.installer.yaml", encoding="utf-8") as f:
    installer = yaml.safe_load(f)
with open(folder + "/setup.exe", "rb") as f:
    digest = hashlib.sha256(f.read()).hexdigest().upper()
one = installer["Installers"]
assert len(one) == 1 and one[0]["Scope"] == "user", one
assert one[0]["InstallerSha256"] == digest, (one[0]["InstallerSha256"], digest)
PY

testlib_finish "scope test"
