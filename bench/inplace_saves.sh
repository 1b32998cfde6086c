#!/bin/bash
# Labels on the example line while info.ini is saved in place (emptied, then written) every
# 50 ms, alternating two versions: how many labels answered "OK", how many of those differ
# from the label of both versions (must be 0) and how many were not printed. Runs the suite's
# test program with more labels, on the recording surface and on PNG previews at 203 dpi.
# Usage: bench/inplace_saves.sh [BUILD_DIR] [LABELS]
set -eu
src=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$src/build-rel}
labels=${2:-1000}
export QT_QPA_PLATFORM=offscreen
export KVL_INPLACE_LABELS=$labels
time taskset -c 2-14 "$build/bin/tst_inisave" -maxwarnings 0 | grep -E 'QINFO|FAIL|Totals'
