#!/bin/sh
# Makes the Debian packages from the build tree and checks them without installing them:
# - the runtime package's Depends are the packages of scripts/deps/run.txt, no more, no fewer
#   (the linked libraries come from dpkg-shlibdeps, the rest from the list's run-time part);
# - lintian finds no errors (its whole report is printed);
# - a host that is not built with CMake compiles and runs with pkg-config --cflags --libs
#   kvllabel, against the unpacked packages only;
# - the manual pages read without warnings, the completion completes, the autostart entry is
#   off and a conffile, the example line is the source's.
set -eu
build=$1
source=$2
work=$(mktemp -d "${TMPDIR:-/tmp}/kvl-deb-contents.XXXXXX")
trap 'rm -rf "$work"' EXIT
fail() {
    echo "package contents: $*" >&2
    exit 1
}

packages=$build/package-contents
rm -rf "$packages"
"${CPACK:-cpack}" --config "$build/CPackConfig.cmake" -B "$packages" >"$work/cpack.log" 2>&1 ||
    { cat "$work/cpack.log"; fail "cpack failed"; }
runtime=$(ls "$packages"/kvllabel_*.deb)
dev=$(ls "$packages"/kvllabel-dev_*.deb)

# Depends against the run list, by package name.
dpkg-deb -f "$runtime" Depends | tr ',' '\n' | sed -e 's/(.*)//' -e 's/[[:space:]]//g' |
    grep . | sort >"$work/depends"
sed -e 's/#.*//' -e 's/[[:space:]]//g' "$source/scripts/deps/run.txt" | grep . | sort >"$work/run"
if ! cmp -s "$work/depends" "$work/run"; then
    echo "Depends: $(dpkg-deb -f "$runtime" Depends)" >&2
    echo "only in Depends: $(comm -23 "$work/depends" "$work/run" | tr '\n' ' ')" >&2
    echo "only in scripts/deps/run.txt: $(comm -13 "$work/depends" "$work/run" | tr '\n' ' ')" >&2
    fail "the runtime package's Depends differ from scripts/deps/run.txt"
fi
# The linked libraries carry the versions the binaries need.
dpkg-deb -f "$runtime" Depends | grep -q 'libqt6core6 (>= ' ||
    fail "the Depends have no versions from the binaries"

lintian --pedantic -I "$runtime" "$dev" >"$work/lintian" 2>&1 || true
cat "$work/lintian"
if grep -q '^E: ' "$work/lintian"; then
    fail "lintian reports errors"
fi

root=$work/root
for deb in "$runtime" "$dev"; do dpkg-deb -x "$deb" "$root"; done
libdir=$(dirname "$(find "$root" -name 'libkvllabel.so.1' | head -n 1)")
cat >"$work/host.cpp" <<'CPP'
#include <kvllabel/Korvel.h>

#include <QApplication>
#include <QTextStream>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    kvl::Korvel control;
    control.setSetPath(QString::fromLocal8Bit(argv[1]));
    QTextStream(stdout) << control.SetPath() << "\n";
    return 0;
}
CPP
export PKG_CONFIG_PATH="$libdir/pkgconfig"
[ "$(pkg-config --modversion kvllabel)" = "$(dpkg-deb -f "$dev" Version)" ] ||
    fail "pkg-config's version is not the package's"
# shellcheck disable=SC2046 # one word per flag
g++ -std=c++20 -o "$work/host" "$work/host.cpp" $(pkg-config --cflags --libs kvllabel) \
    >"$work/host.log" 2>&1 || { cat "$work/host.log"; fail "a pkg-config host does not build"; }
mkdir "$work/line"
[ "$(LD_LIBRARY_PATH=$libdir QT_QPA_PLATFORM=offscreen XDG_RUNTIME_DIR=$work "$work/host" "$work/line" 2>/dev/null)" = "$work/line" ] ||
    fail "the pkg-config host did not take its folder"
ldd "$work/host" | grep -q 'libkvllabel.so.1 => not found' ||
    fail "the pkg-config host found a libkvllabel other than the package's"

for page in "$root"/usr/share/man/man1/*.1.gz; do
    gzip -t "$page"
    LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -l "$page" >/dev/null 2>"$work/man.err"
    [ ! -s "$work/man.err" ] || { cat "$work/man.err"; fail "$(basename "$page") has warnings"; }
done
for program in kvllabel kvllabel-host kvllabel-printer-sim; do
    [ -f "$root/usr/share/man/man1/$program.1.gz" ] || fail "no manual page for $program"
done

completion=$root/usr/share/bash-completion/completions/kvllabel
# The words completed after "kvllabel $1 ... $n" (the last one is being typed).
complete_words() {
    bash -c '
        . /usr/share/bash-completion/bash_completion
        . "$0"
        COMP_WORDS=(kvllabel "$@"); COMP_CWORD=$#
        COMP_LINE="kvllabel $*"; COMP_POINT=${#COMP_LINE}
        _kvllabel kvllabel "${COMP_WORDS[COMP_CWORD]}" "${COMP_WORDS[COMP_CWORD-1]}"
        printf "%s\n" "${COMPREPLY[@]}"' "$completion" "$@" | sort | tr '\n' ' '
}
if [ -f /usr/share/bash-completion/bash_completion ]; then
    [ "$(complete_words '')" = "db ini journal models print reprint status " ] ||
        fail "commands: $(complete_words '')"
    [ "$(complete_words journal F --)" = "--csv --help --serial --since --until --version " ] ||
        fail "journal options: $(complete_words journal F --)"
    [ "$(complete_words db i)" = "import index init " ] || fail "db verbs: $(complete_words db i)"
    [ "$(complete_words print F M --)" = "--copies --dpi --glass --help --output --printer --qty --serial --verbose --version --weight " ] ||
        fail "print options: $(complete_words print F M --)"
    [ "$(complete_words db convert F --)" = "--columns --help --strict --table --version " ] ||
        fail "convert options: $(complete_words db convert F --)"
    [ "$(complete_words print F M --dpi p)" = "printer " ] || fail "--dpi: $(complete_words print F M --dpi p)"
else
    echo "package contents: no bash-completion here; completion not tried"
fi

autostart=$root/etc/xdg/autostart/kvllabel-host.desktop
grep -qx 'Hidden=true' "$autostart" || fail "the autostart entry is not off"
dpkg-deb -e "$runtime" "$work/control"
grep -qx /etc/xdg/autostart/kvllabel-host.desktop "$work/control/conffiles" ||
    fail "the autostart entry is not a conffile"
diff -r "$source/examples" "$root/usr/share/kvllabel/examples" || fail "the examples differ"

echo "package contents: $(basename "$runtime") $(stat -c %s "$runtime") bytes," \
    "installed $(dpkg-deb -f "$runtime" Installed-Size) KiB;" \
    "$(basename "$dev") $(stat -c %s "$dev") bytes, installed $(dpkg-deb -f "$dev" Installed-Size) KiB"
