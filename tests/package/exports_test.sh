#!/bin/sh
# The shipped library exports exactly its public interface: the demangled names of its
# dynamic symbols, without addresses and kinds, against the list beside this script. A change
# of the interface is made on purpose, by updating the list:
#   exports_test.sh LIBRARY --write
# Usage: exports_test.sh LIBRARY [--write]
set -eu
lib="$1"
list="$(cd "$(dirname "$0")" && pwd)/exports.txt"
actual=$(mktemp "${TMPDIR:-/tmp}/kvl-exports.XXXXXX")
trap 'rm -f "$actual"' EXIT
nm -D --defined-only "$lib" | c++filt | sed -E 's/^[0-9a-fA-F]* +[A-Za-z] +//' | LC_ALL=C sort >"$actual"
if [ "${2:-}" = --write ]; then
    cp "$actual" "$list"
    exit 0
fi
if ! diff -u "$list" "$actual"; then
    echo "the symbols exported by $lib differ from $list (- listed, + exported)" >&2
    exit 1
fi
echo "$(wc -l <"$actual") exported symbols, as listed"
