#!/bin/sh
# Installs the built tree into a temporary prefix, then, against that package only:
# - builds the host of README.md exactly as written there (its cmake and cpp blocks), with
#   headers of the same names as the package's in the host's own include path;
# - runs it on the example line with a PNG and a PDF preview and decodes the barcode;
# - runs it on an empty folder (no database);
# - compiles every installed header on its own.
set -eu
build=$1
source=$2
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d "${TMPDIR:-/tmp}/kvl-package.XXXXXX")
trap 'rm -rf "$work"' EXIT
fail() {
    echo "package test: $*" >&2
    exit 1
}

prefix=$work/prefix
cmake --install "$build" --prefix "$prefix" >/dev/null
libdir=$(dirname "$(find "$prefix" -name 'libkvllabel.so' | head -n 1)")
export LD_LIBRARY_PATH="$libdir"

# The fenced block of language $1 in the README's host section.
readme_block() {
    awk -v fence="\`\`\`$1" '
        /^## Using the control from a host/ { inside = 1; next }
        inside && /^## / { exit }
        inside && !done && $0 == fence { grab = 1; next }
        grab && $0 == "```" { grab = 0; done = 1; next }
        grab { print }
    ' "$source/README.md"
}
mkdir "$work/host"
readme_block cmake >"$work/host/CMakeLists.txt"
readme_block cpp >"$work/host/main.cpp"
[ -s "$work/host/CMakeLists.txt" ] || fail "no cmake block in the README's host section"
[ -s "$work/host/main.cpp" ] || fail "no cpp block in the README's host section"

# A host's own headers that share names with the package's must not be taken for them.
mkdir "$work/own"
for name in Korvel Preview SerialPort Connection Recordset ModelOwner PrintingSurface IniFile \
    ErrorCode OperatorMessage Export \
    ComIdentity; do
    echo "#error \"the host's own $name.h was included\"" >"$work/own/$name.h"
done
cmake -S "$work/host" -B "$work/host-build" -G Ninja -DCMAKE_PREFIX_PATH="$prefix" \
    -DCMAKE_CXX_FLAGS="-I$work/own" >/dev/null
cmake --build "$work/host-build" >"$work/host-build.log" 2>&1 ||
    { cat "$work/host-build.log"; fail "the README's host does not build"; }
host=$work/host-build/myhost

# The example line with its model database, made by the installed command line.
cp -r "$source/examples/line1" "$work/line"
"$prefix/bin/kvllabel" db init "$work/line" >/dev/null
"$prefix/bin/kvllabel" db import "$work/line" "$source/examples/models.csv" >/dev/null
serial=KM450M2612000123

"$host" "$work/line" KM-450M-144H "$serial" "$work/label.png" >"$work/png.out" ||
    { cat "$work/png.out"; fail "the PNG preview did not answer OK"; }
[ "$(tail -n 1 "$work/png.out")" = OK ] || fail "last line of the host: $(tail -n 1 "$work/png.out")"
# 100 mm at 300 dpi.
[ "$(identify -format %w "$work/label.png")" = 1181 ] || fail "the PNG is not 300 dpi wide"
zbarimg --raw -q "$work/label.png" 2>/dev/null | grep -qx "$serial" ||
    fail "no barcode $serial in the PNG preview"

"$host" "$work/line" KM-450M-144H "$serial" "$work/label.pdf" >"$work/pdf.out" ||
    { cat "$work/pdf.out"; fail "the PDF preview did not answer OK"; }
pdftoppm -r 300 -png -singlefile "$work/label.pdf" "$work/pdfpage"
zbarimg --raw -q "$work/pdfpage.png" 2>/dev/null | grep -qx "$serial" ||
    fail "no barcode $serial in the PDF preview"

# No database in the folder: "11" (after "13": the folder has no scanner line), answer NG.
mkdir "$work/empty"
if "$host" "$work/empty" KM-450M-144H "$serial" >"$work/empty.out"; then
    fail "an empty folder answered OK"
fi
printf 'code 13\ncode 11\nNG\n' | cmp -s - "$work/empty.out" ||
    { cat "$work/empty.out"; fail "unexpected output for an empty folder"; }

cmake -S "$here/headers" -B "$work/headers" -G Ninja -DCMAKE_PREFIX_PATH="$prefix" >/dev/null
cmake --build "$work/headers" >"$work/headers.log" 2>&1 ||
    { cat "$work/headers.log"; fail "an installed header does not compile on its own"; }
echo "package test: host of README.md built and run, previews decoded, headers self-contained"
