#!/bin/bash
# Scan to label at the line station under a real X server (Xvfb, openbox), printing through a
# CUPS queue of its own to the virtual printer: median and largest time from the scan's last
# byte written to the whole label held by the printer (read to its end and written to its
# file), to the printer's report of it, and to the station's request answered once the print
# system completed the job (a bound from above, by the journal's row), over SCANS scans (15
# unless told; one more first, not counted).
# Usage: station_scan_to_label.sh BUILD_DIR [SCANS]
# Run it on cores of its own: taskset -c 2-5 bench/station_scan_to_label.sh build
set -eu
build=$1
scans=${2:-15}
export QT_QPA_PLATFORM=offscreen
runtime=$(mktemp -d)
trap 'rm -rf "$runtime"' EXIT
chmod 700 "$runtime"
export XDG_RUNTIME_DIR=$runtime
"$build/bin/bench_station_scan" "$scans" 2> >(grep -v '^\(Korvel\|kvl\|qt\.\|serial\.\)' >&2)
