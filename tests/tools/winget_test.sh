#!/usr/bin/env bash
# Test of tools/package --winget (tools/wingetmanifest): the three manifests of the demo product
# and of a product for each InstallScope validate against the package manager's JSON schemas
# (wingetschema/, read with python3-yaml and python3-jsonschema); the hash is that of the file
# to download; the values come from setup.cfg; a product the format refuses (no Publisher of its
# own, an AppVersion with a forbidden character, a bad identifier, no licence) gets a message and
# no output folder.
#   winget_test.sh SOURCE_DIR CFGCHECK SCRATCH_DIR
set -euo pipefail
source_dir=$1
export NUVEX_PACKAGE_CFGCHECK=$2
scratch=$3
schemas="$source_dir/tests/tools/wingetschema"

. "$source_dir/tests/tools/testlib.sh"
testlib_start "$scratch"

# setup.exe and its libraries as a Windows build leaves them (distinct contents, so that the
# hash shows which file it was taken of).
export NUVEX_PACKAGE_WINBUILD="$scratch/winbuild"
mkdir -p winbuild/bin
for p in setup.exe setupuser.exe setupenglish.dll setupgerman.dll setupfrench.dll setuphungarian.dll; do
  echo "the program $p" >"winbuild/bin/$p"
done
run() { "$source_dir/tools/package" "$@" >"$scratch/log" 2>&1; }

# Validates the three manifests of ID in folder against the schemas and prints the values the
# checks below compare, one "name=value" per line.
validate() { # folder id
  python3 - "$schemas" "$1" "$2" <<'PY'
import json, sys, yaml, jsonschema
schemas, folder, ident = sys.argv[1:4]
files = {"version": "%s.yaml" % ident, "defaultLocale": "%s.locale.en-US.yaml" % ident,
         "installer": "%s.installer.yaml" % ident}
docs = {}
for kind, name in files.items():
    with open("%s/manifest.%s.1.10.0.json" % (schemas, kind)) as f:
        schema = json.load(f)
    with open("%s/%s" % (folder, name), encoding="utf-8") as f:
        doc = yaml.safe_load(f)
    jsonschema.validate(doc, schema, cls=jsonschema.Draft7Validator)
    docs[kind] = doc
v, l, i = docs["version"], docs["defaultLocale"], docs["installer"]
for key in ("PackageIdentifier", "PackageVersion", "DefaultLocale"):
    print("version.%s=%s" % (key, v[key]))
for key in ("PackageName", "Publisher", "PublisherUrl", "License", "PackageVersion"):
    print("locale.%s=%s" % (key, l.get(key)))
print("installer.ProductCode=%s" % i["ProductCode"])
print("installer.Switches=%s" % " ".join("%s:%s" % kv for kv in sorted(i["InstallerSwitches"].items())))
print("installer.Success=%s" % i["InstallerSuccessCodes"])
print("installer.Codes=%s" % " ".join("%d:%s" % (c["InstallerReturnCode"], c["ReturnResponse"])
                                      for c in i["ExpectedReturnCodes"]))
for n, one in enumerate(i["Installers"]):
    print("installer.%d=%s %s %s %s %s %s" % (n, one["Architecture"], one["Scope"],
          one.get("ElevationRequirement"), (one.get("InstallerSwitches") or {}).get("Custom"),
          one["InstallerUrl"], one["InstallerSha256"]))
PY
}
expect_line() { # what expected-line output
  grep -qxF -- "$2" <<<"$3" || fail "$1: no line \"$2\" in:"$'\n'"$3"
}
sha() { sha256sum -- "$1" | cut -d' ' -f1 | tr a-f A-F; }

# 1. The demo product, as shipped, with the download address given.
if run "$source_dir/samples/demo-product" "$scratch/demo" --winget NuVex.Demo \
     --url https://downloads.nuvex.example/demo/setup.exe; then
  if values=$(validate "$scratch/demo" NuVex.Demo 2>&1); then
    echo "the demo product's manifests validate against the schemas:"
    sed 's/^/  /' <<<"$values"
    expect_line "demo version" "version.PackageVersion=1.00" "$values"
    expect_line "demo name" "locale.PackageName=NuVex Demo" "$values"
    expect_line "demo publisher" "locale.Publisher=NuVex" "$values"
    expect_line "demo licence from the licence file" "locale.License=LICENSE.TXT" "$values"
    expect_line "demo product code" "installer.ProductCode=NuVexDemo" "$values"
    expect_line "demo switches" \
      "installer.Switches=InstallLocation:/DIR=<INSTALLPATH> Log:/LOG=<LOGPATH> Silent:/VERYSILENT SilentWithProgress:/SILENT" \
      "$values"
    expect_line "demo success codes" "installer.Success=[3010]" "$values"
    expect_line "demo return codes" \
      "installer.Codes=2:cancelledByUser 3:missingDependency 4:contactSupport 5:installInProgress" "$values"
    expect_line "demo installer: machine scope, the shipped setup.exe's hash" \
      "installer.0=x86 machine elevatesSelf None https://downloads.nuvex.example/demo/setup.exe $(sha "$scratch/demo/setup.exe")" \
      "$values"
    cmp -s "$scratch/demo/setup.exe" winbuild/bin/setup.exe || fail "demo: setup.exe is not the machine-wide program"
  else
    fail "the demo product's manifests do not validate: $values"
  fi
else
  fail "the demo product is refused with --winget: $(cat log)"
fi

# 2. A product of each scope, with its own licence text, values in language variants and
# continuation parts; no --url: a placeholder address that still validates.
product="$scratch/product"
mkdir -p "$product/files"
echo data >"$product/files/acme.txt"
cat >"$product/setup.cfg" <<'CFG'
AppName=Acme Notes
AppName.ger=Acme Notizen
AppVersion=2.5 beta
IniKey=AcmeNotes
Publisher=Acme
Publisher_1= Ltd
URLInfoAbout=https://acme.example/
CopyToDest=setup.exe|setupenglish.dll
CFG
for scope in machine user ask; do
  folder="$scratch/scope-$scope"
  cp -r -- "$product" "$folder"
  [ "$scope" = machine ] || echo "InstallScope=$scope" >>"$folder/setup.cfg"
  if run "$folder" "$scratch/out-$scope" --winget Acme.Notes --license "Proprietary"; then
    grep -qF "download address is a placeholder" log || fail "$scope: the placeholder address is not told"
    if values=$(validate "$scratch/out-$scope" Acme.Notes 2>&1); then
      expect_line "$scope: English name" "locale.PackageName=Acme Notes" "$values"
      expect_line "$scope: publisher with its continuation" "locale.Publisher=Acme Ltd" "$values"
      expect_line "$scope: publisher address" "locale.PublisherUrl=https://acme.example/" "$values"
      expect_line "$scope: licence given" "locale.License=Proprietary" "$values"
      expect_line "$scope: version" "version.PackageVersion=2.5 beta" "$values"
      digest=$(sha "$scratch/out-$scope/setup.exe")
      placeholder="https://downloads.example.invalid/Acme.Notes/setup.exe"
      case $scope in
        machine)
          expect_line "machine installer" "installer.0=x86 machine elevatesSelf None $placeholder $digest" "$values"
          ;;
        user)
          expect_line "user installer" "installer.0=x86 user None None $placeholder $digest" "$values"
          ;;
        ask)
          expect_line "ask: for the user" "installer.0=x86 user None /CURRENTUSER $placeholder $digest" "$values"
          expect_line "ask: for all users" "installer.1=x86 machine elevatesSelf /ALLUSERS $placeholder $digest" "$values"
          ;;
      esac
      expected=setup.exe
      [ "$scope" = machine ] || expected=setupuser.exe
      cmp -s "$scratch/out-$scope/setup.exe" "winbuild/bin/$expected" ||
        fail "$scope: the shipped setup.exe is not $expected"
    else
      fail "$scope: the manifests do not validate: $values"
    fi
  else
    fail "$scope: refused: $(cat log)"
  fi
done

# 3. What the manifest format refuses: a message, no output folder, no work folder.
refused() { # what expected-message setup.cfg-line-or-empty args...
  local what=$1 message=$2 line=$3
  shift 3
  local folder="$scratch/refused-product"
  rm -rf -- "$folder" "$scratch/refused"
  cp -r -- "$product" "$folder"
  [ -z "$line" ] || printf '%s\n' "$line" >>"$folder/setup.cfg"
  sed -i "${SEDSCRIPT:-}" "$folder/setup.cfg"
  if run "$folder" "$scratch/refused" "$@"; then
    fail "$what: packed"
  else
    grep -qF -- "$message" log || fail "$what: message \"$message\" missing in: $(cat log)"
    [ ! -e "$scratch/refused" ] || fail "$what: output folder made"
    ls "$scratch/refused"/*.yaml >/dev/null 2>&1 && fail "$what: a manifest was written"
  fi
  if compgen -G "$scratch/.package.*" >/dev/null; then fail "$what: work folder left behind"; fi
}
SEDSCRIPT='/^Publisher/d' refused "no Publisher" "Publisher (the product's own, in setup.cfg) is not set" "" \
  --winget Acme.Notes --license Proprietary
SEDSCRIPT='s/^AppVersion=.*/AppVersion=2.5|beta/' refused "AppVersion with a bar" \
  'AppVersion "2.5|beta" holds a character the package manager refuses' "" --winget Acme.Notes --license Proprietary
SEDSCRIPT='s/^AppVersion=.*/AppVersion=1:2/' refused "AppVersion with a colon" \
  'AppVersion "1:2" holds a character' "" --winget Acme.Notes --license Proprietary
refused "an identifier of one part" 'the package identifier "AcmeNotes" must be two to eight parts' "" \
  --winget AcmeNotes --license Proprietary
refused "no licence" "the licence (a licence file or --license) is not set" "" --winget Acme.Notes
refused "a download address that is none" 'the download address (--url) "ftp://acme.example/s.exe" is not an http' "" \
  --winget Acme.Notes --license Proprietary --url ftp://acme.example/s.exe
SEDSCRIPT='s|^URLInfoAbout=.*|URLInfoAbout=acme.example|' refused "a publisher address that is none" \
  'URLInfoAbout "acme.example" is not an http or https address' "" --winget Acme.Notes --license Proprietary
if run "$product" "$scratch/nowinget" --url https://acme.example/s.exe; then fail "--url without --winget is taken"; fi

testlib_finish "winget test"
