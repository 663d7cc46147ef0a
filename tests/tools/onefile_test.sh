#!/usr/bin/env bash
# Test of the two forms of the installer under Wine, as tools/package makes them from a copy of
# the demo product (renamed, without icons or file types, so that it meets no other test's
# installation): the folder form and the one-file form (--onefile), each unsigned, signed
# with a code-signing certificate made here with openssl, and with setup.fil packed as a solid
# archive (--compress solid, damaged midway in its stream for the failed update). Each form installs silently, installs
# again over itself (an update) and fails an update whose archive member is damaged, keeping
# the earlier installation (rolled back), and is removed through its entry. The one-file installer runs from a folder holding
# nothing else, ignores a setup.cfg and a language library planted beside it, runs from a
# folder it cannot write to, and is refused before anything is written (exit code 1) when it is
# cut short or a byte of one of its files is changed; its signature verifies and breaks with one
# changed byte of the appended archive; the installed setup.exe is the plain signed program.
# The signed folder form refuses each of its files changed in turn, naming it, and ignores a
# file it does not list.
#   onefile_test.sh SOURCE_DIR WINDOWS_BUILD_DIR SCRATCH_DIR
set -uo pipefail
source_dir=$1
export NUVEX_PACKAGE_WINBUILD=$2
scratch=$3
bin="$2/bin"

. "$source_dir/tests/tools/testlib.sh"
testlib_start "$scratch"
testlib_use_native_cfgcheck "$source_dir"

key=NuVexOneFileTest$$
entry="HKLM\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\$key"
dest="C:\\NuVex OneFile Test $$"
dest_unix="$WINEPREFIX/drive_c/NuVex OneFile Test $$"

# The product: the demo product under its own key and name, without shortcuts or file types.
mkdir product
cp -r -- "$source_dir/samples/demo-product/." product/
sed -i -e "s/^IniKey=.*/IniKey=$key/" -e 's/^AppName=.*/AppName=NuVex OneFile Test/' \
  -e '/^\(FileTypes\|DesktopIcon\|StartmenuOpts\|StartmenuUninstall\|StartmenuName\)=/d' product/setup.cfg

password='one file test'
export NUVEX_SIGN_PASSWORD=$password
openssl req -x509 -newkey rsa:2048 -nodes -keyout key.pem -out cert.pem -days 2 \
  -subj "/CN=NuVex Test Code Signing" -addext extendedKeyUsage=codeSigning \
  -addext keyUsage=digitalSignature 2>/dev/null
openssl pkcs12 -export -inkey key.pem -in cert.pem -out cert.pfx -passout env:NUVEX_SIGN_PASSWORD

forms=(folder onefile folder-signed onefile-signed folder-solid onefile-solid)
for form in "${forms[@]}"; do
  options=()
  case $form in *onefile*) options+=(--onefile) ;; esac
  case $form in *signed) options+=(--sign cert.pfx) ;; esac
  case $form in *solid) options+=(--compress solid) ;; esac
  "$source_dir/tools/package" "${options[@]}" product "$form" >package.log 2>&1 ||
    { cat package.log >&2; fail "$form: packaging failed"; }
done
[ "$(ls onefile)" = setup.exe ] || fail "the one-file form holds more than setup.exe: $(ls onefile)"

# Runs the installer in folder $1 silently into the test's destination; its exit code. The log
# goes to $1.log.
install() {
  local folder=$1
  shift
  (cd -- "$folder" && "$source_dir/tools/wine-run" setup.exe /VERYSILENT /NOICONS "/DIR=$dest" \
    "/LOGIT:$(winpath "$scratch/${folder##*/}.log")" "$@" >/dev/null 2>&1)
}
entry_exists() { wine reg query "$entry" >/dev/null 2>&1; }
clean() {
  wine reg delete "$entry" /f >/dev/null 2>&1
  wine reg delete "HKCU\\Software\\$key" /f >/dev/null 2>&1
  rm -rf -- "$dest_unix"
}
# The folder that the run logged in $1 unpacked its library into, when it is still there
# (other tests' installers may unpack into the same TEMP meanwhile).
unpacked_left() {
  local folder
  folder=$(sed -n 's/.*PROGRAMFILES unpacking into \(.*\)\r\?$/\1/p' "$1" | tr -d '\r' | head -n 1)
  [ -n "$folder" ] || return 0
  folder="$WINEPREFIX/drive_c/${folder#[Cc]:\\}"
  folder=${folder//\\//}
  if [ -e "$folder" ]; then echo "$folder"; fi
}
# An installer that must be refused before anything is written: exit code 1, no destination, no
# entry, nothing left under TEMP.
refused() { # what, folder
  local what=$1 folder=$2 rc
  install "$folder"
  rc=$?
  [ "$rc" -eq 1 ] || fail "$what: exit code $rc, not 1"
  [ ! -e "$dest_unix" ] || fail "$what: the destination was written"
  if entry_exists; then fail "$what: an uninstall entry was written"; fi
  [ -z "$(unpacked_left "$folder.log")" ] || fail "$what: $(unpacked_left "$folder.log") left under TEMP"
  clean
}
# Changes one byte in the middle of an archive member's data inside file $1 (the archive may
# follow a program in the file); "outer!inner" names a member of an archive stored in it.
flip_member() {
  python3 - "$1" "$2" <<'EOT'
import io, struct, sys, zipfile
path, member = sys.argv[1], sys.argv[2]
data = bytearray(open(path, "rb").read())
def data_start(archive, base, name):
    info = zipfile.ZipFile(io.BytesIO(bytes(archive))).getinfo(name)
    n, e = struct.unpack_from("<HH", archive, info.header_offset + 26)
    return base + info.header_offset + 30 + n + e, info.compress_size
outer, _, inner = member.partition("!")
start, size = data_start(data, 0, outer)
if inner:
    start, size = data_start(data[start:start + size], start, inner)
data[start + size // 2] ^= 0x01
open(path, "wb").write(data)
EOT
}
clean

# 1. The same installs in every form: install, update over it, an update whose archive member
# is damaged, which rolls back to the earlier installation (exit code 4; the signed folder form
# refuses the changed setup.fil before anything, exit code 1), and the removal through the
# entry.
for form in "${forms[@]}"; do
  install "$form"
  rc=$?
  [ "$rc" -eq 0 ] || fail "$form: install ended with $rc: $(grep -a 'refused\|failed' "$form.log" | head -3)"
  cmp -s -- "$dest_unix/readme.txt" product/files/readme.txt || fail "$form: readme.txt not installed"
  entry_exists || fail "$form: no uninstall entry"
  [ -z "$(unpacked_left "$form.log")" ] || fail "$form: $(unpacked_left "$form.log") left under TEMP"
  install "$form"
  rc=$?
  [ "$rc" -eq 0 ] || fail "$form: the update ended with $rc"
  echo "changed by the user" >"$dest_unix/readme.txt"
  rm -rf -- damaged
  cp -r -- "$form" damaged
  # A solid archive's files lie in its one stream: the damage lands midway in it.
  member=readme.txt
  case $form in *solid) member=solid.zip ;; esac
  if [ -f damaged/setup.fil ]; then flip_member damaged/setup.fil $member; else flip_member damaged/setup.exe "setup.fil!$member"; fi
  install damaged
  rc=$?
  case $form in
    folder-signed) expected=1 ;;
    *) expected=4 ;;
  esac
  [ "$rc" -eq "$expected" ] || fail "$form: the damaged update ended with $rc, not $expected"
  [ "$(cat -- "$dest_unix/readme.txt" 2>/dev/null)" = "changed by the user" ] ||
    fail "$form: the failed update did not keep the earlier installation's file"
  entry_exists || fail "$form: the failed update lost the uninstall entry"
  case $form in
    onefile*)
      grep -qa 'one-file form: .* files beside the program are ignored' "$form.log" ||
        fail "$form: the log does not say which form it runs"
      grep -qa 'PROGRAMFILES unpacking into .*NuVexSetup-' "$form.log" ||
        fail "$form: the log names no folder for the library under TEMP"
      cmp -s -- "$dest_unix/setup.exe" <(unzip -p "$form/setup.exe" setup.exe) ||
        fail "$form: the installed setup.exe is not the plain program of the archive"
      ;;
  esac
  # Removal through the entry, without any window (the signed folder form's installed
  # setup.exe checks its libraries against its list again).
  quiet=$(wine reg query "$entry" /v QuietUninstallString 2>/dev/null | tr -d '\r' | sed -n 's/.*REG_SZ *//p')
  [ "$quiet" = "\"$dest\\Setup.exe\" -remove \"$key\" /SILENT" ] ||
    fail "$form: the entry's QuietUninstallString is $quiet"
  (cd "$scratch" && "$source_dir/tools/wine-run" "$dest\\Setup.exe" -remove "$key" /VERYSILENT \
    "/LOGIT:$(winpath "$scratch/$form-removal.log")" >/dev/null 2>&1)
  rc=$?
  [ "$rc" -eq 0 ] || fail "$form: the removal through the entry ended with $rc"
  if entry_exists; then fail "$form: the removal left the entry"; fi
  [ ! -e "$dest_unix/readme.txt" ] || fail "$form: the removal left readme.txt"
  clean
done

# 1b. Folders under TEMP that ended runs could not remove go at the next start, once their run
# is gone; one holding anything but plain files stays.
temp_unix=$(find "$WINEPREFIX/drive_c/users" -maxdepth 3 -iname temp -type d | head -n 1)
stale="$temp_unix/NuVexSetup-fffff0-$$-0"
kept="$temp_unix/NuVexSetup-fffff1-$$-0"
mkdir -p -- "$stale" "$kept/inner"
echo stale >"$stale/setupenglish.dll"
install onefile || fail "onefile: install after a stale folder failed"
[ ! -e "$stale" ] || fail "a stale folder under TEMP was not removed"
[ -d "$kept/inner" ] || fail "a stale folder holding a folder was removed"
# (Any installer started meanwhile by another test may be the one that removed it.)
rm -rf -- "$stale" "$kept"
clean

# 2. The installed setup.exe of the signed one-file form is the plain program, signed.
install onefile-signed || fail "onefile-signed: install failed"
if osslsigncode verify -CAfile cert.pem -in "$dest_unix/setup.exe" >verify.log 2>&1; then
  cmp -s -- "$dest_unix/setup.exe" "$bin/setup.exe" && fail "the installed setup.exe is unsigned"
  [ "$(stat -c %s -- "$dest_unix/setup.exe")" -lt "$(stat -c %s -- onefile-signed/setup.exe)" ] ||
    fail "the installed setup.exe carries the archive"
else
  fail "the installed setup.exe does not verify: $(cat verify.log)"
fi
clean

# 3. The signature covers the archive: one changed byte of it breaks the signature.
osslsigncode verify -CAfile cert.pem -in onefile-signed/setup.exe >verify.log 2>&1 ||
  fail "the signed one-file setup.exe does not verify: $(cat verify.log)"
cp onefile-signed/setup.exe changed.exe
flip_member changed.exe LICENSE.TXT
if osslsigncode verify -CAfile cert.pem -in changed.exe >verify.log 2>&1; then
  fail "a changed byte of the archive still verifies"
fi

# 4. Files beside the one-file installer are not read: a planted setup.cfg (another product)
# and a language library that is no library.
mkdir planted
cp onefile/setup.exe planted/
printf 'AppName=Planted\r\nIniKey=Planted%s\r\nInstallPath=Planted\r\n' "$$" >planted/setup.cfg
echo "no library" >planted/setupenglish.dll
install planted
rc=$?
[ "$rc" -eq 0 ] || fail "planted: install ended with $rc"
entry_exists || fail "planted: the product of the appended archive was not installed"
wine reg query "HKLM\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Planted$$" >/dev/null 2>&1 &&
  fail "planted: the planted setup.cfg was read"
clean

# 5. From a folder it cannot write to (a read-only mount where the system allows one).
mkdir readonly
cp onefile/setup.exe readonly/
trap 'umount "$scratch/readonly" 2>/dev/null' EXIT
if mount --bind readonly readonly 2>/dev/null && mount -o remount,bind,ro readonly 2>/dev/null; then
  touch readonly/probe 2>/dev/null && fail "readonly: the folder is writable"
  install readonly
  rc=$?
  [ "$rc" -eq 0 ] || fail "readonly: install ended with $rc"
  entry_exists || fail "readonly: not installed"
  umount readonly
  clean
else
  umount readonly 2>/dev/null
  echo "readonly: no read-only mount here, case skipped"
fi

# 6. Cut short (right after the program, in the middle of setup.fil, the last byte) and one
# changed byte in setup.cfg, in a licence file and in a language library: refused before
# anything is written.
program_size=$(stat -c %s -- "$bin/setup.exe")
read -r fil_offset fil_size < <(python3 -c '
import sys, zipfile
i = zipfile.ZipFile(sys.argv[1]).getinfo("setup.fil")
print(i.header_offset, i.compress_size)' onefile/setup.exe)
total=$(stat -c %s -- onefile/setup.exe)
for cut in "$program_size" $((fil_offset + 30 + 9 + fil_size / 2)) $((total - 1)); do
  rm -rf cut
  mkdir cut
  head -c "$cut" onefile/setup.exe >cut/setup.exe
  refused "cut at $cut of $total" cut
  grep -qa 'damaged or incomplete' cut.log || fail "cut at $cut: the log does not say so"
done
# The message is built in (the language library may be what is cut off), in the user's language.
install cut /LANG:GER
grep -qa 'Das Installationsprogramm .*setup.exe ist besch' cut.log || fail "cut: the message is not in German"
for member in setup.cfg LICENSE.TXT setupenglish.dll; do
  rm -rf flipped
  mkdir flipped
  cp onefile/setup.exe flipped/
  flip_member flipped/setup.exe "$member"
  refused "a changed byte in $member" flipped
  grep -qa "refused $member" flipped.log || fail "changed $member: the log does not name it"
done

# 7. The signed folder form: each of its files changed in turn is refused, naming it; a file
# it does not list is ignored.
for file in setup.cfg setup.fil setupenglish.dll setupgerman.dll LICENSE.TXT advert.cfg; do
  rm -rf swapped
  cp -r folder-signed swapped
  printf 'x' >>"swapped/$file"
  refused "swapped $file" swapped
  grep -qa "refused $file: differs from the signed list" swapped.log || fail "swapped $file: not named"
  # A changed language library stops the program before any library gives a message: the
  # built-in one names the program and the file.
  if [ "$file" = setupenglish.dll ]; then
    grep -qa "message not shown: A file of the installer .*setup.exe does not match its signature (.*$file" \
      swapped.log || fail "swapped $file: the message does not name the program and the file"
  fi
done
rm -rf extra
cp -r folder-signed extra
printf 'AppName=Extra\r\n' >extra/custom.cfg
cp extra/setup.fil extra/custom.fil
install extra
rc=$?
[ "$rc" -eq 0 ] || fail "an extra file: install ended with $rc"
grep -qa 'custom.fil' extra.log && grep -qa 'CheckArchives custom.fil' extra.log &&
  fail "an extra custom.fil was read"
clean

testlib_finish "one-file test"
