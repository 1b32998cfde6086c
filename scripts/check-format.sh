#!/bin/sh
# Fails when a C++ source of the repository is not formatted by the repository's .clang-format
# (clang-format 14, as Debian 12 ships it). Fix with: clang-format -i FILE...
set -eu
cd "$(dirname "$0")/.."
if git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
    files=$(git ls-files '*.cpp' '*.h')
else
    files=$(find cmake common settings serial database modeltools render print label maintenance \
        control tools tests bench \
        -name '*.cpp' -o -name '*.h')
fi
# shellcheck disable=SC2086 # one word per file; the names hold no blanks
clang-format --dry-run --Werror $files
