#!/bin/sh
# Builds KvlLabel and runs the whole test suite twice: a normal build, then a build with
# AddressSanitizer and UndefinedBehaviorSanitizer.
set -eu
cd "$(dirname "$0")/.."
./scripts/install-deps.sh build test
# Every source formatted as .clang-format says; an unformatted file fails the run.
./scripts/check-format.sh
# The CUPS scheduler for the printing tests, which add queues of their own to it. They skip
# only when it cannot be started.
if ./scripts/start-print-system.sh; then
  export KVL_REQUIRE_CUPS=1
else
  echo "note: no CUPS scheduler; printing tests will skip"
fi

jobs=$(nproc)
# Most of a test's time is spent waiting on real parts (the print scheduler, virtual printers,
# serial lines, the model server, child processes), so twice as many tests as processors run
# at once.
tests=$((jobs * 2))
export CTEST_OUTPUT_ON_FAILURE=1

cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Debug -DKVL_WERROR=ON >/dev/null
cmake --build build -j"$jobs"
ctest --test-dir build -j"$tests"

cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DKVL_WERROR=ON -DKVL_SANITIZE=ON \
  -DKVL_BUILD_BENCH=OFF >/dev/null
cmake --build build-asan -j"$jobs"
ASAN_OPTIONS="detect_leaks=1:abort_on_error=1" \
LSAN_OPTIONS="suppressions=$(pwd)/tests/lsan.supp:print_suppressions=0" \
UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1" \
  ctest --test-dir build-asan -j"$tests"
