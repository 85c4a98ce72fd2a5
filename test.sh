#!/usr/bin/env bash
# Sets up a fresh Debian 12 machine, builds, and runs the whole test suite:
# once as a normal build and once under AddressSanitizer and
# UndefinedBehaviorSanitizer. Exits non-zero on any failure.
set -euo pipefail
cd "$(dirname "$0")"
./tools/install-deps.sh

JOBS=$(nproc)
export XDG_CACHE_HOME="${XDG_CACHE_HOME:-$PWD/build/cache}"

echo "== build"
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j"$JOBS"
echo "== tests"
(cd build && ctest --output-on-failure -j"$JOBS" --timeout 600)

echo "== sanitizer build"
cmake -S . -B build-sanitize -G Ninja -DCMAKE_BUILD_TYPE=Debug -DMD_SANITIZE=ON -DMD_BUILD_BENCH=OFF >/dev/null
cmake --build build-sanitize -j"$JOBS"
echo "== tests under sanitizers"
# Leaks inside system graphics and audio drivers are not ours to fix.
export ASAN_OPTIONS="detect_leaks=1:abort_on_error=0:strict_string_checks=1"
export LSAN_OPTIONS="suppressions=$PWD/tools/lsan.supp:print_suppressions=0"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
(cd build-sanitize && ctest --output-on-failure -j"$JOBS" --timeout 900)

echo "== fuzz targets (clang, libFuzzer; about 30 s each)"
cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=clang++ -DMD_FUZZ=ON \
  -DMD_BUILD_TESTS=OFF -DMD_BUILD_BENCH=OFF >/dev/null
cmake --build build-fuzz -j"$JOBS"
(cd build-fuzz && ctest --output-on-failure -j"$JOBS" --timeout 300)

echo "== web build"
./tools/web/build.sh
echo "== browser tests"
(cd web/tests && npm ci --no-audit --no-fund --loglevel=error && MD_GAME="$PWD/../../build/meadowdash" npm test)
