#!/bin/sh
# The rooms of the source, from the bottom up: a room's files include only headers of their
# own room or of rooms below it, and the model tools only from the command line and tests.
# Usage: rooms_test.sh SOURCE_DIR
set -eu
cd "$1"
rooms="common settings serial database modeltools render print label maintenance control"
failed=0
level=0
for room in $rooms; do
    level=$((level + 1))
    above=0
    for other in $rooms; do
        above=$((above + 1))
        [ "$above" -gt "$level" ] || continue
        found=$(grep -rnE "^[[:space:]]*#[[:space:]]*include[[:space:]]*[\"<]$other/" "$room" || true)
        if [ -n "$found" ]; then
            echo "$room/ includes the higher room $other/:" >&2
            echo "$found" >&2
            failed=1
        fi
    done
    # Every include of a room's header names its room, from the one root.
    for header in "$room"/*.h; do
        [ -e "$header" ] || continue
        name=$(basename "$header")
        found=$(grep -rnE "^[[:space:]]*#[[:space:]]*include[[:space:]]*[\"<]$name[\">]" \
            $rooms tools tests bench || true)
        if [ -n "$found" ]; then
            echo "include of $name without its room $room/:" >&2
            echo "$found" >&2
            failed=1
        fi
    done
done
# Hosts never load the model tools: no room above them includes them.
found=$(grep -rlE "^[[:space:]]*#[[:space:]]*include[[:space:]]*\"modeltools/" \
    render print label maintenance control || true)
if [ -n "$found" ]; then
    echo "the model tools are included by the shared library's rooms:" >&2
    echo "$found" >&2
    failed=1
fi
exit "$failed"
