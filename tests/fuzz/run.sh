#!/usr/bin/env bash
# Builds the argument-decoder fuzz target with clang (libFuzzer + ASan/UBSan)
# and runs it for the given number of seconds (default 20) from a small seed
# corpus.
set -euo pipefail
cd "$(dirname "$0")/../.."
seconds="${1:-20}"
out=build-fuzz
mkdir -p "$out/corpus"
clang++ -std=c++20 -O1 -g -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=undefined \
  -Isrc -I. src/lib/tests/arg_decoder_fuzz.cpp src/lib/arg_decoder.cpp -lpthread -o "$out/arg_decoder_fuzz"
printf '%s' '{"id":"a","width":3,"height":1,"pixels":[0,1,255]}' > "$out/corpus/ocr"
printf '%s' '{"body":null,"cells":["a","b"],"allowLossy":true}' > "$out/corpus/mixed"
printf '%s' '[1,2,{"a":"\u0041"}]' > "$out/corpus/array"
# Deep nesting inside a text list: the fuzzer grows it from here.
{ printf '%s' '{"cells":'; printf '[%.0s' $(seq 2000); printf ']%.0s' $(seq 2000); printf '}'; } > "$out/corpus/deep"
"$out/arg_decoder_fuzz" -dict=tests/fuzz/arg_decoder.dict -max_total_time="$seconds" -max_len=4096 -print_final_stats=0 "$out/corpus" 2>&1 | tail -n 3
echo "fuzz: arg decoder ran ${seconds}s without a crash"
