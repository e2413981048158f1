#!/usr/bin/env bash
# Writes signature_fixtures.inc: public keys, one signed payload and the
# expected key fingerprint, made with the openssl command-line tool, so the
# signature table runs the same on every build without the tool at hand.
# The private keys are thrown away; rerun to make new ones.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
cd "$work"

openssl genpkey -algorithm RSA -pkeyopt rsa_keygen_bits:3072 -out signer.pem 2>/dev/null
openssl genpkey -algorithm RSA -pkeyopt rsa_keygen_bits:3072 -out other.pem 2>/dev/null
openssl genpkey -algorithm RSA -pkeyopt rsa_keygen_bits:2048 -out short.pem 2>/dev/null
openssl genpkey -algorithm EC -pkeyopt ec_paramgen_curve:P-256 -out ec.pem
for k in signer other short ec; do openssl pkey -in "$k.pem" -pubout -out "$k.pub"; done

payload='{"format":"calverond-law-data","serial":1}'
printf 'calverond-law-data/v1\n%s' "$payload" > message.bin
openssl dgst -sha256 -sign signer.pem -out sig.bin message.bin
signature="$(openssl base64 -A -in sig.bin)"
fingerprint="$(openssl pkey -pubin -in signer.pub -outform DER | sha256sum | cut -c1-64)"

{
  echo "// Written by make_signature_fixtures.sh; do not edit."
  for k in signer other short ec; do
    printf 'inline constexpr char kPub_%s[] = R"(%s\n)";\n' "$k" "$(cat "$k.pub")"
  done
  printf 'inline constexpr char kSignedPayload[] = R"(%s)";\n' "$payload"
  printf 'inline constexpr char kSignature[] = "%s";\n' "$signature"
  printf 'inline constexpr char kSignerFingerprint[] = "%s";\n' "$fingerprint"
} > "$here/signature_fixtures.inc"
