#!/usr/bin/env bash
# Test of tools/package --sign: a self-signed code-signing certificate made with openssl signs
# the demo product's setup.exe and language libraries (from the Windows build); osslsigncode
# verifies each signature against that certificate, a changed byte fails verification, the
# password shows in no output, a time stamp comes from a stand-in RFC 3161 server on loopback
# (tsaserver.py over openssl ts), and a wrong password or an unreachable time-stamp server
# packs nothing. Without --sign nothing is signed.
#   sign_test.sh SOURCE_DIR WINDOWS_BUILD_DIR SCRATCH_DIR
set -euo pipefail
source_dir=$1
export NUVEX_PACKAGE_WINBUILD=$2
scratch=$3

. "$source_dir/tests/tools/testlib.sh"
testlib_start "$scratch"

# The checker of the native build when tools/test made one; otherwise tools/package builds it.
testlib_use_native_cfgcheck "$source_dir"

password='pass word "$with" quotes'
export NUVEX_SIGN_PASSWORD=$password
openssl req -x509 -newkey rsa:2048 -nodes -keyout key.pem -out cert.pem -days 2 \
  -subj "/CN=NuVex Test Code Signing" -addext extendedKeyUsage=codeSigning \
  -addext keyUsage=digitalSignature 2>/dev/null
openssl pkcs12 -export -inkey key.pem -in cert.pem -out cert.pfx -passout env:NUVEX_SIGN_PASSWORD

programs=(setup.exe setupenglish.dll setupgerman.dll setupfrench.dll setuphungarian.dll)
product="$source_dir/samples/demo-product"
verify() { osslsigncode verify -CAfile cert.pem -in "$1" >verify.log 2>&1; }

# 1. Signed: every program verifies with a SHA-256 digest; the password is nowhere in the output.
if "$source_dir/tools/package" --sign cert.pfx "$product" signed >package.log 2>&1; then
  for p in "${programs[@]}"; do
    if verify "signed/$p"; then
      grep -qE 'Message digest algorithm *: *SHA256' verify.log || fail "$p: no SHA-256 digest"
      grep -q 'Text description: NuVex Demo' verify.log || fail "$p: no description"
    else
      fail "$p does not verify: $(cat verify.log)"
    fi
  done
  if grep -qF -- "$password" package.log; then fail "the password shows in the output"; fi
  # A changed byte in the middle of the signed program.
  cp signed/setup.exe changed.exe
  size=$(stat -c %s changed.exe)
  offset=$((size / 3))
  byte=$(od -An -tu1 -j "$offset" -N1 changed.exe | tr -d ' ')
  printf "$(printf '\\%03o' $(((byte + 1) % 256)))" |
    dd of=changed.exe bs=1 seek="$offset" conv=notrunc status=none
  cmp -s changed.exe signed/setup.exe && fail "the byte was not changed"
  if verify changed.exe; then fail "a changed byte still verifies"; fi
else
  fail "signed packaging failed: $(cat package.log)"
fi

# 2. Time-stamped by the stand-in authority, whose own certificate verifies the time stamp.
openssl req -x509 -newkey rsa:2048 -nodes -keyout tsa.key -out tsa.pem -days 2 \
  -subj "/CN=NuVex Test Time Stamps" -addext "extendedKeyUsage=critical,timeStamping" \
  -addext "keyUsage=critical,digitalSignature" 2>/dev/null
echo 01 >tsaserial
cat >tsa.cnf <<'EOT'
[ tsa ]
default_tsa = tsa_config
[ tsa_config ]
serial = ./tsaserial
signer_cert = ./tsa.pem
signer_key = ./tsa.key
signer_digest = sha256
default_policy = 1.2.3.4.1
digests = sha256, sha384, sha512
accuracy = secs:1
ess_cert_id_alg = sha256
EOT
coproc TSA { exec python3 "$source_dir/tests/tools/tsaserver.py" tsa.cnf; }
trap 'kill "$TSA_PID" 2>/dev/null || true' EXIT
read -r -t 10 port <&"${TSA[0]}" || port=""
if [ -z "$port" ]; then
  fail "the time-stamp server did not start"
elif "$source_dir/tools/package" --sign cert.pfx --timestamp "http://127.0.0.1:$port/" "$product" stamped \
  >package.log 2>&1; then
  for p in setup.exe setuphungarian.dll; do
    if osslsigncode verify -CAfile cert.pem -TSA-CAfile tsa.pem -in "stamped/$p" >verify.log 2>&1; then
      grep -q 'Timestamp Server Signature verification: ok' verify.log || fail "$p: no verified time stamp"
    else
      fail "$p with time stamp does not verify: $(cat verify.log)"
    fi
  done
else
  fail "time-stamped packaging failed: $(cat package.log)"
fi

# 3. Unsigned is the default.
if "$source_dir/tools/package" "$product" unsigned >package.log 2>&1; then
  for p in "${programs[@]}"; do
    if verify "unsigned/$p"; then fail "$p is signed without --sign"; fi
  done
else
  fail "unsigned packaging failed: $(cat package.log)"
fi

# 4. Refusals: nothing packed, and the password still not shown.
refused() { # what, then the arguments before PRODUCT_DIR OUT_DIR
  local what=$1
  shift
  rm -rf refused
  if "$source_dir/tools/package" "$@" "$product" refused >package.log 2>&1; then
    fail "$what: packed"
  fi
  [ ! -e refused ] || fail "$what: output folder made"
  if grep -qF -- "$password" package.log; then fail "$what: the password shows"; fi
}
NUVEX_SIGN_PASSWORD="wrong $password" refused "wrong password" --sign cert.pfx
refused "unreachable time-stamp server" --sign cert.pfx --timestamp http://127.0.0.1:9/
unset NUVEX_SIGN_PASSWORD
refused "no password variable" --sign cert.pfx
grep -q 'NUVEX_SIGN_PASSWORD, which is not set' package.log || fail "no password variable: not said"

testlib_finish "sign test"
