#!/bin/sh
# The shipped library exports the product only: no test double, reply builder or test seam.
# Usage: exports_test.sh LIBRARY
set -eu
lib="$1"
symbols=$(nm -D --defined-only "$lib" | c++filt)
if [ -z "$symbols" ]; then
    echo "no exported symbols in $lib" >&2
    exit 1
fi
echo "$symbols" | grep -q 'kvl::Korvel::GetLabel' || {
    echo "$lib does not export the control" >&2
    exit 1
}
found=$(echo "$symbols" |
    grep -E 'RecordingSurface|buildStatusReply|printerStatusForLine|communicationField|PrinterStatus|setClock|KorvelWaits|kvl::test::' ||
    true)
if [ -n "$found" ]; then
    echo "test support exported by $lib:" >&2
    echo "$found" >&2
    exit 1
fi
