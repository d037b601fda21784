#!/usr/bin/env bash
# Runs every fuzzer at once for a set time, each over its committed corpus
# (fuzz/corpus/<name>, read only) and a scratch corpus in the build folder
# (where it keeps what it finds). Prints each fuzzer's figures; fails when
# one of them finds a crash, keeping the input in <build>/artifacts/<name>/.
#
#   fuzz/run_fuzzers.sh BUILD SECONDS         run
#   fuzz/run_fuzzers.sh BUILD merge           fold the scratch finds into the
#                                             committed corpora, minimized
set -u
build=${1:?build folder}
what=${2:?seconds or merge}
here=$(cd "$(dirname "$0")" && pwd)
fuzzers=(fuzz_image_reader fuzz_viewer fuzz_key_decoder fuzz_make)
# Images run up to 64 KiB; key streams are short.
declare -A max_len=([fuzz_image_reader]=70000 [fuzz_viewer]=40000 [fuzz_key_decoder]=4096
  [fuzz_make]=40000)

if [[ $what == merge ]]; then
  for f in "${fuzzers[@]}"; do
    rm -rf "$build/merged/$f" && mkdir -p "$build/merged/$f"
    "$build/fuzz/$f" -set_cover_merge=1 -max_len="${max_len[$f]}" "$build/merged/$f" \
      "$here/corpus/$f" "$build/corpus/$f" 2>/dev/null || exit 1
    rm -rf "$here/corpus/$f" && mv "$build/merged/$f" "$here/corpus/$f"
    echo "$f: $(ls "$here/corpus/$f" | wc -l) files"
  done
  exit 0
fi

pids=()
for f in "${fuzzers[@]}"; do
  mkdir -p "$build/corpus/$f" "$build/artifacts/$f" "$here/corpus/$f"
  "$build/fuzz/$f" -max_total_time="$what" -timeout=10 -max_len="${max_len[$f]}" \
    -print_final_stats=1 -artifact_prefix="$build/artifacts/$f/" \
    "$build/corpus/$f" "$here/corpus/$f" >"$build/$f.log" 2>&1 &
  pids+=($!)
done
status=0
for i in "${!fuzzers[@]}"; do
  f=${fuzzers[$i]}
  if wait "${pids[$i]}"; then result=ok; else result="CRASH (see $build/$f.log)"; status=1; fi
  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$build/$f.log")
  echo "$f: ${runs:-?} executions in $what s: $result"
done
exit $status
