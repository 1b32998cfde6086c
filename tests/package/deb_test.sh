#!/bin/sh
# Makes the Debian packages from the build tree, installs the runtime package on this machine
# with apt-get as a line PC gets it, prints the example label to a PDF with the installed
# programs alone (nothing of the build tree on PATH or LD_LIBRARY_PATH, run from elsewhere),
# then removes the package with --purge and checks that none of its files is left.
# Skips (77) when not root, or when kvllabel is installed already: that one is not ours to remove.
set -eu
build=$1
skip() {
    echo "package install: skipped: $*"
    exit 77
}
fail() {
    echo "package install: $*" >&2
    exit 1
}

[ "$(id -u)" -eq 0 ] || skip "installing a package needs root"
for package in kvllabel kvllabel-dev; do
    status=$(dpkg-query -W -f '${db:Status-Status}' "$package" 2>/dev/null || true)
    case $status in
    "" | not-installed) ;;
    *) skip "$package is on this machine already ($status); the test would remove it" ;;
    esac
done

work=$(mktemp -d "${TMPDIR:-/tmp}/kvl-deb-install.XXXXXX")
# apt's download user reads the package from here.
chmod 755 "$work"
installed=false
APT="apt-get -o DPkg::Lock::Timeout=600 -q"
cleanup() {
    if $installed; then
        DEBIAN_FRONTEND=noninteractive $APT remove --purge -y kvllabel >/dev/null 2>&1 || true
    fi
    rm -rf "$work"
}
trap cleanup EXIT

packages=$build/package-install
rm -rf "$packages"
"${CPACK:-cpack}" --config "$build/CPackConfig.cmake" -B "$packages" >"$work/cpack.log" 2>&1 ||
    { cat "$work/cpack.log"; fail "cpack failed"; }
cp "$packages"/kvllabel_*.deb "$work/"
chmod 644 "$work"/*.deb

cd "$work"
installed=true
DEBIAN_FRONTEND=noninteractive $APT install -y ./kvllabel_*.deb >"$work/install.log" 2>&1 ||
    { cat "$work/install.log"; fail "apt-get install failed"; }
dpkg -L kvllabel >"$work/files"

# Only the system's own folders: the installed programs and the installed library.
run() {
    env -i HOME="$work" PATH=/usr/bin:/bin LANG=C.UTF-8 "$@"
}
for program in kvllabel kvllabel-host kvllabel-printer-sim; do
    [ "$(run sh -c "command -v $program")" = "/usr/bin/$program" ] || fail "$program not in /usr/bin"
    # A search path relative to the program ($ORIGIN) is the package's own; no other.
    ! readelf -d "/usr/bin/$program" | sed -n 's/.*R\(UN\)\{0,1\}PATH.*\[\(.*\)\]/\2/p' |
        tr ':' '\n' | grep -v '^\$ORIGIN' | grep -q . ||
        fail "$program carries a library path: $(readelf -d "/usr/bin/$program" | grep PATH)"
    ! ldd "/usr/bin/$program" | grep -q 'not found' || fail "$program misses a library"
done
# The line station is a host of the shared library (the command line links the rooms).
loaded=$(ldd /usr/bin/kvllabel-host | sed -n 's/.*libkvllabel.so.1 => \([^ ]*\) .*/\1/p')
grep -qx "$(readlink -f "$loaded")" "$work/files" ||
    fail "kvllabel-host does not load the installed library but $loaded"
[ "$(run man -w kvllabel)" = /usr/share/man/man1/kvllabel.1.gz ] || fail "man kvllabel finds no page"

examples=$(dirname "$(grep '/examples/line1$' "$work/files")")
cp -r "$examples/line1" "$work/line"
run kvllabel db init "$work/line" >"$work/db.log" 2>&1 || { cat "$work/db.log"; fail "db init"; }
run kvllabel db import "$work/line" "$examples/models.csv" >"$work/db.log" 2>&1 ||
    { cat "$work/db.log"; fail "db import"; }
serial=KM450M2612000123
run kvllabel print "$work/line" KM-450M-144H --serial "$serial" --qty 1 \
    --glass "GL2612A0001;GL2612B0002;" --weight 24.5 --output "$work/x.pdf" >"$work/print.log" 2>"$work/print.err" ||
    { cat "$work/print.log" "$work/print.err"; fail "the installed kvllabel did not print"; }
# The answer on standard output; the log line of the label goes to standard error.
[ "$(head -n 1 "$work/print.log")" = OK ] ||
    { cat "$work/print.log" "$work/print.err"; fail "print did not answer OK"; }
pdftoppm -r 300 -png -singlefile "$work/x.pdf" "$work/page"
zbarimg --raw -q "$work/page.png" 2>/dev/null | grep -qx "$serial" || fail "no barcode $serial in x.pdf"

DEBIAN_FRONTEND=noninteractive $APT remove --purge -y kvllabel >"$work/remove.log" 2>&1 ||
    { cat "$work/remove.log"; fail "apt-get remove failed"; }
installed=false
status=$(dpkg-query -W -f '${db:Status-Status}' kvllabel 2>/dev/null || true)
[ -z "$status" ] || [ "$status" = not-installed ] || fail "kvllabel is still known to dpkg: $status"
# Every file gone; a folder may stay only when another package owns it or it holds others' files.
left=""
while read -r path; do
    if [ -d "$path" ] && [ ! -L "$path" ]; then
        if ! dpkg-query -S "$path" >/dev/null 2>&1 && [ -z "$(ls -A "$path")" ]; then
            left="$left $path"
        fi
    elif [ -e "$path" ] || [ -L "$path" ]; then
        left="$left $path"
    fi
done <"$work/files"
[ -z "$left" ] || fail "left behind after removal:$left"
echo "package install: installed, printed $serial from the installed programs, removed" \
    "($(wc -l <"$work/files") paths, none left)"
