#!/usr/bin/env bash
# Builds the fuzz targets with clang (libFuzzer + ASan/UBSan, and the
# standard library's and the JSON library's assertions on) and runs each for
# the given number of seconds (default 20) from a small seed corpus:
#  - the IPC argument decoder, which must never crash;
#  - the SQL plugin's one-pass reading of a call's body, which must read
#    every body exactly as the document path does.
set -euo pipefail
cd "$(dirname "$0")/../.."
seconds="${1:-20}"
out=build-fuzz
flags=(-std=c++20 -O1 -g -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=undefined
       -D_GLIBCXX_ASSERTIONS -UNDEBUG -Isrc -I.)

mkdir -p "$out/corpus" "$out/sql_corpus"
clang++ "${flags[@]}" src/lib/tests/arg_decoder_fuzz.cpp src/lib/arg_decoder.cpp -lpthread -o "$out/arg_decoder_fuzz" &
decoder=$!
clang++ "${flags[@]}" src/shell/tests/sql_call_fuzz.cpp src/shell/plugins/sql_values.cpp -o "$out/sql_call_fuzz" &
reader=$!
wait "$decoder"
wait "$reader"

printf '%s' '{"id":"a","width":3,"height":1,"pixels":[0,1,255]}' > "$out/corpus/ocr"
printf '%s' '{"body":null,"cells":["a","b"],"allowLossy":true}' > "$out/corpus/mixed"
printf '%s' '[1,2,{"a":"\u0041"}]' > "$out/corpus/array"
# Deep nesting inside a text list: the fuzzer grows it from here.
{ printf '%s' '{"cells":'; printf '[%.0s' $(seq 2000); printf ']%.0s' $(seq 2000); printf '}'; } > "$out/corpus/deep"

# Bodies that once crashed the host or bound values the document refused:
# containers nested inside a container the reader skips.
q='"db":"sqlite:calverond.db","query":"SELECT $1 AS a, $2 AS b"'
printf '%s' '{"values":[[[]]],"a":0}' > "$out/sql_corpus/nested_list"
printf '%s' "{\"values\":[[1,[2]],3],$q}" > "$out/sql_corpus/nested_item"
printf '%s' "{$q,\"values\":[1,{\"a\":[2]}]}" > "$out/sql_corpus/object_item"
printf '%s' "{\"values\":{\"a\":[]},\"other\":{\"values\":[1,2]},$q}" > "$out/sql_corpus/values_object"
printf '%s' "{$q,\"values\":[null,true,-0,1.5e3,\"\\u3000\",18446744073709551616],\"values\":[7]}" > "$out/sql_corpus/every_kind"
printf '{%s}\0{"query":"x"}' "$q" > "$out/sql_corpus/nul_after"

"$out/arg_decoder_fuzz" -dict=tests/fuzz/arg_decoder.dict -max_total_time="$seconds" -max_len=4096 -print_final_stats=0 "$out/corpus" 2>&1 | tail -n 3
echo "fuzz: arg decoder ran ${seconds}s without a crash"
"$out/sql_call_fuzz" -dict=tests/fuzz/sql_call.dict -max_total_time="$seconds" -max_len=4096 -print_final_stats=0 "$out/sql_corpus" 2>&1 | tail -n 3
echo "fuzz: SQL call reader ran ${seconds}s and read every body as the document path"
