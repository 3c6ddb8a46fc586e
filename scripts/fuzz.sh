#!/usr/bin/env bash
# Builds the libFuzzer harness with the system's clang, ASan and UBSan, and
# runs it on the seed corpus for a while; any finding fails the run.
#   scripts/fuzz.sh [SECONDS]     default 60
#   scripts/fuzz.sh --packages    prints the Debian packages it installs
set -euo pipefail
cd "$(dirname "$0")/.."
# The system's own clang, whichever release it is, with its fuzzer and
# sanitizer runtimes and the symbolizer that makes a finding's stack
# readable.
packages=(clang libclang-rt-dev llvm)
[ "${1:-}" != --packages ] || { echo "${packages[*]}"; exit 0; }
seconds=${1:-60}
scripts/deps.sh "${packages[@]}"
symbolizer=$(command -v llvm-symbolizer) || { echo "no llvm-symbolizer on the PATH"; exit 1; }
export ASAN_SYMBOLIZER_PATH=$symbolizer UBSAN_SYMBOLIZER_PATH=$symbolizer
echo "== $(clang++ --version | head -1)"
CXX=clang++ cmake -S . -B build-fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo -DSPEECH_FUZZ=ON \
    -DSPEECH_BUILD_UI=OFF -DSPEECH_BUILD_BENCH=OFF >/dev/null
cmake --build build-fuzz -j"$(nproc)" --target fuzz_extract

# New inputs go to a working corpus in the build folder, not into fuzz/corpus.
mkdir -p build-fuzz/corpus build-fuzz/findings
build-fuzz/fuzz/fuzz_extract -max_total_time="$seconds" -max_len=4096 -timeout=10 -print_final_stats=1 \
    -artifact_prefix=build-fuzz/findings/ build-fuzz/corpus fuzz/corpus
