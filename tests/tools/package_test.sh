#!/usr/bin/env bash
# Test of tools/package on a fixture product: the output folder, the archives' members (unzip
# -Z1), names taken literally (blanks, quotes, "..", leading dashes), and the refusals that
# pack nothing: a bad setup.cfg, the vendors' usual mistakes (each with its line), a link
# leading out of the product, a CopyToDest entry outside it, an output folder in use; and
# tools/demo --help.
#   package_test.sh SOURCE_DIR CFGCHECK SCRATCH_DIR
set -euo pipefail
source_dir=$1
export NUVEX_PACKAGE_CFGCHECK=$2
scratch=$3

. "$source_dir/tests/tools/testlib.sh"
testlib_start "$scratch"

# setup.exe and its libraries as a Windows build leaves them; their content is not looked at.
export NUVEX_PACKAGE_WINBUILD="$scratch/winbuild"
mkdir -p winbuild/bin
for p in setup.exe setupenglish.dll setupgerman.dll setupfrench.dll setuphungarian.dll SETUPHOOK.dll; do
  echo "$p" >"winbuild/bin/$p"
done

# The product: names with blanks, quotes, dots and leading dashes.
product="$scratch/-product dir"
mkdir -p "$product/files/docs/sub dir" "$product/files/-dash" "$product/extra" "$scratch/custom/data"
echo readme >"$product/files/read me.txt"
echo quoted >"$product/files/docs/it's \"quoted\".txt"
echo dots >"$product/files/docs/sub dir/a..b.ini"
echo dash >"$product/files/-dash/-n.txt"
ln -s "../read me.txt" "$product/files/docs/link inside.txt"
echo licence >"$product/LICENSE.TXT"
echo lizenz >"$product/LIZENZ.TXT"
echo loose >"$product/extra/-loose \$x.txt"
echo custom >"$scratch/custom/data/custom.ini"
cat >"$product/setup.cfg" <<'EOF'
// Fixture product of the packaging test.
AppName=Fixture
AppVersion=1.0
IniKey=Fixture
StartmenuOpts=Read me;read me.txt|Web;https://example.test
ProtectedFiles=*.ini
AskOverwrite=docs/sub dir/a..b.ini;Replace the settings?
CopyToDest=extra\\-loose $x.txt|Setup.exe|setupenglish.dll|LICENSE.TXT
Advertise=ad vert.cfg
Advertise.ger=extra/werbung.cfg
EOF
printf 'Url=https://example.test\nTeaser1=New\n' >"$product/ad vert.cfg"
printf 'Url=https://example.test\nTeaser1=Neu\n' >"$product/extra/werbung.cfg"
run() { "$source_dir/tools/package" "$@" >"$scratch/log" 2>&1; }

# 1. A sound product.
if run --custom "$scratch/custom" -- "$product" "$scratch/out"; then
  # shellcheck disable=SC2016 # the file name holds "$x"
  expect_same "output folder" "$(printf '%s\n' LICENSE.TXT LIZENZ.TXT 'ad vert.cfg' custom.fil 'extra/-loose $x.txt' extra/werbung.cfg \
    setup.cfg setup.exe setup.fil setupenglish.dll setupfrench.dll setupgerman.dll setuphungarian.dll)" \
    "$(cd out && find . -type f -printf '%P\n' | LC_ALL=C sort)"
  expect_same "setup.fil members" "$(printf '%s\n' -dash/ -dash/-n.txt docs/ "docs/it's \"quoted\".txt" \
    'docs/link inside.txt' 'docs/sub dir/' 'docs/sub dir/a..b.ini' 'read me.txt')" \
    "$(unzip -Z1 out/setup.fil | LC_ALL=C sort)"
  expect_same "custom.fil members" "$(printf '%s\n' data/ data/custom.ini)" \
    "$(unzip -Z1 out/custom.fil | LC_ALL=C sort)"
  expect_same "a link inside the product is packed as its file" readme \
    "$(unzip -p out/setup.fil 'docs/link inside.txt')"
  cmp -s "$product/setup.cfg" out/setup.cfg || fail "setup.cfg is not copied as it is"
  grep -q 'setup.fil has 8 members' log || fail "the listing does not name the members"
else
  fail "a sound product is refused: $(cat log)"
fi

# 1b. The same product packed with ZIP's LZMA method: the same members, the compressible ones
# LZMA-compressed, every file as it is (read back by Python's zipfile, another real reader).
lzmaproduct="$scratch/lzma product"
cp -r -- "$product" "$lzmaproduct"
seq 1 20000 >"$lzmaproduct/files/docs/numbers.txt"  # worth compressing
if run --compress lzma --custom "$scratch/custom" -- "$lzmaproduct" "$scratch/outlzma"; then
  expect_same "LZMA setup.fil members" "$( (unzip -Z1 out/setup.fil; echo docs/numbers.txt) | LC_ALL=C sort)" \
    "$(unzip -Z1 outlzma/setup.fil | LC_ALL=C sort)"
  expect_same "LZMA custom.fil members" "$(unzip -Z1 out/custom.fil | LC_ALL=C sort)" \
    "$(unzip -Z1 outlzma/custom.fil | LC_ALL=C sort)"
  grep -q ' LZMA ' <(unzip -v outlzma/setup.fil) || fail "--compress lzma wrote no LZMA member"  # grep -q in a pipe ends unzip early (pipefail)
  python3 - "$lzmaproduct/files" outlzma/setup.fil <<'PY' || fail "an LZMA member differs from its file"
import os, sys, zipfile
with zipfile.ZipFile(sys.argv[2]) as z:
    for info in z.infolist():
        if not info.is_dir():
            with open(os.path.join(sys.argv[1], info.filename), "rb") as f:
                assert z.read(info) == f.read(), info.filename
PY
else
  fail "--compress lzma refuses a sound product: $(cat log)"
fi

# 1c. The same product as a solid archive: the mark, the stream and its index, and the stream
# a stored archive of the same members as the deflate form, every file as it is.
if run --compress solid --solid-memory 1 --custom "$scratch/custom" -- "$lzmaproduct" "$scratch/outsolid"; then
  for archive in setup custom; do
    python3 - outsolid/$archive.fil "$( [ $archive = setup ] && echo "$lzmaproduct/files" || echo "$scratch/custom")" <<'PY' \
      || fail "solid $archive.fil is not the solid form of its folder"
import io, os, sys, zipfile
with zipfile.ZipFile(sys.argv[1]) as z:
    assert z.comment == b"nuvex-solid 1", z.comment
    assert [(i.filename, i.compress_type) for i in z.infolist()] == [("solid.zip", 14), ("solid.dir", 0)]
    stream = z.read("solid.zip")
    assert stream.endswith(z.read("solid.dir"))
with zipfile.ZipFile(io.BytesIO(stream)) as inner:
    names = set()
    for info in inner.infolist():
        assert info.compress_type == zipfile.ZIP_STORED, info.filename
        names.add(info.filename.rstrip("/"))
        if not info.is_dir():
            with open(os.path.join(sys.argv[2], info.filename), "rb") as f:
                assert inner.read(info) == f.read(), info.filename
for root, dirs, files in os.walk(sys.argv[2]):
    for name in dirs + files:
        assert os.path.relpath(os.path.join(root, name), sys.argv[2]) in names, name
PY
  done
else
  fail "--compress solid refuses a sound product: $(cat log)"
fi

# 2. Refusals: each exits non-zero, says why and leaves no output folder.
refused() { # what expected-message args...
  local what=$1 message=$2
  shift 2
  rm -rf "$scratch/refused"
  if run "$@" "$scratch/refused"; then
    fail "$what: packed"
  else
    grep -qF -- "$message" log || fail "$what: message \"$message\" missing in: $(cat log)"
    [ ! -e "$scratch/refused" ] || fail "$what: output folder made"
  fi
  if compgen -G "$scratch/.package.*" >/dev/null; then fail "$what: work folder left behind"; fi
}
refused "unknown compression" '--compress takes deflate, lzma or solid, not "bzip2"' --compress bzip2 "$product"
refused "solid memory" '--solid-memory takes a number of MiB from 1 to 256, not "0"' --compress solid --solid-memory 0 "$product"
bad="$scratch/bad"
cp -r -- "$product" "$bad"
printf 'AppName =Fixture\nFileTypes=fx;F=Fixture file;fixture.exe;fixture.exe,0\n' >>"$bad/setup.cfg"
refused "bad setup.cfg" '"AppName ": unknown key (blanks around "=" belong to the key)' "$bad"
grep -qF '"FileTypes" entry 1 ("fx;F=Fixture file;fixture.exe;fixture.exe,0"): the extension' log ||
  fail "bad setup.cfg: entry not reported"
grep -qF 'setup.cfg has errors; nothing packed' log || fail "bad setup.cfg: no summary"

outside="$scratch/outside"
cp -r -- "$product" "$outside"
echo secret >"$scratch/secret.txt"
ln -s "$scratch/secret.txt" "$outside/files/docs/secret.txt"
refused "link leading out" "docs/secret.txt in $outside/files leads outside it" "$outside"

escape="$scratch/escape"
cp -r -- "$product" "$escape"
printf '%s\n' 'CopyToDest_0=|..\\secret.txt' >>"$escape/setup.cfg"
refused "CopyToDest outside" 'CopyToDest entry "..\secret.txt" lies outside the product folder' "$escape"

cased="$scratch/cased"
cp -r -- "$product" "$cased"
echo other >"$cased/files/docs/README.TXT"
echo one >"$cased/files/docs/ReadMe.txt"
refused "names that differ only in case" "would be written to one file on Windows" "$cased"
grep -qF "docs/README.TXT" log && grep -qF "docs/ReadMe.txt" log ||
  fail "names that differ only in case: not both named in: $(cat log)"
# A folder's trailing dot names the same folder: "docs./x.txt" is "docs/x.txt".
dotted="$scratch/dotted"
cp -r -- "$product" "$dotted"
mkdir -p "$dotted/files/docs."
echo one >"$dotted/files/docs/x.txt"
echo other >"$dotted/files/docs./x.txt"
refused "a folder's trailing dot" "would be written to one file on Windows" "$dotted"
grep -qF "docs./x.txt" log && grep -qF "docs/x.txt" log ||
  fail "a folder's trailing dot: not both named in: $(cat log)"
# Greek letters have case too; distinct Greek names are two files.
greek="$scratch/greek"
cp -r -- "$product" "$greek"
echo one >"$greek/files/docs/αβ.txt"
echo two >"$greek/files/docs/γ.txt"
echo other >"$greek/files/docs/ΑΒ.TXT"
refused "Greek names that differ only in case" "would be written to one file on Windows" "$greek"
grep -qF "docs/αβ.txt" log && grep -qF "docs/ΑΒ.TXT" log ||
  fail "Greek names that differ only in case: not both named in: $(cat log)"

missing="$scratch/missing"
cp -r -- "$product" "$missing"
echo 'CopyToDest_0=|extra/none.txt' >>"$missing/setup.cfg"
refused "CopyToDest missing" 'CopyToDest entry "extra/none.txt" names no file of the product' "$missing"

clash="$scratch/clash"
cp -r -- "$product" "$clash"
echo other >"$clash/setup.exe"
refused "CopyToDest clash" 'CopyToDest entry "Setup.exe" would replace the packaged setup.exe' "$clash"

advert="$scratch/advert"
cp -r -- "$product" "$advert"
echo 'AppName=Fixture' >>"$advert/extra/werbung.cfg"
refused "bad advertisement file" "$advert/extra/werbung.cfg: line 3: \"AppName\": unknown key" "$advert"
rm -- "$advert/extra/werbung.cfg"
refused "missing advertisement file" 'Advertise names "extra/werbung.cfg", which the product does not hold' \
  "$advert"

# The mistakes vendors make, each named with its line and key.
mistake() { # what expected-message setup.cfg-lines...
  local what=$1 message=$2
  shift 2
  local folder="$scratch/mistake"
  rm -rf -- "$folder"
  cp -r -- "$product" "$folder"
  printf '%s\n' "$@" >>"$folder/setup.cfg"
  refused "$what" "$message" "$folder"
}
mistake "shortcut target not in the product" \
  'line 11: "StartmenuOpts" entry "Guide;guide.chm": the target "guide.chm" is not in the product' \
  'StartmenuOpts_0=|Guide;guide.chm'
mistake "file type without its command" \
  'line 11: "FileTypes" entry 1 (".fx;Fx.Doc=Fixture;fx.ico"): no open command: the third field "fx.ico" is an icon' \
  'FileTypes=.fx;Fx.Doc=Fixture;fx.ico'
mistake "UTF-8 text" 'line 11: "StartmenuName": UTF-8 text' $'StartmenuName=Fixture N\xc3\xb6tes'
mistake "trailing blank in InstallPath" 'line 11: "InstallPath": ends in a blank' 'InstallPath=Fixture '
nosetup="$scratch/nosetup"
cp -r -- "$product" "$nosetup"
sed -i 's/|Setup.exe|/|/' "$nosetup/setup.cfg"
refused "no setup.exe for the uninstall entry" 'line 8: "CopyToDest" does not name setup.exe' "$nosetup"
noname="$scratch/noname"
cp -r -- "$product" "$noname"
sed -i '/^AppName=/d' "$noname/setup.cfg"
refused "no AppName" '"AppName" is required' "$noname"
licence="$scratch/licence"
cp -r -- "$product" "$licence"
mv -- "$licence/LIZENZ.TXT" "$licence/Lizenz.txt"
refused "licence file in other case" 'the licence file Lizenz.txt must be named LIZENZ.TXT' "$licence"

if ! "$source_dir/tools/demo" --help >"$scratch/log" 2>&1 || ! grep -q '^usage: tools/demo' "$scratch/log"; then
  fail "tools/demo --help prints no usage: $(cat "$scratch/log")"
fi

mkdir "$scratch/busy"
echo keep >"$scratch/busy/user.txt"
if run "$product" "$scratch/busy"; then fail "an output folder in use is overwritten"; fi
expect_same "an output folder in use keeps its files" user.txt "$(ls "$scratch/busy")"

testlib_finish "package test"
