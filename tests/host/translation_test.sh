#!/bin/sh
# The station's translation has every text of its sources, translated: lupdate brings a copy
# of the .ts up to date with the sources, and a text it had to add (new or changed in the
# source) or one left without its translation fails here. `ninja update_translations` adds
# them to the .ts for their translation.
# Usage: translation_test.sh LUPDATE TS_FILE SOURCE...
set -eu
lupdate=$1
ts=$2
shift 2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
copy="$work/$(basename "$ts")"
cp "$ts" "$copy"
"$lupdate" -silent -no-obsolete -locations none "$@" -ts "$copy"
failed=0
# A message unfinished, or finished with nothing: its source text.
untranslated=$(awk 'BEGIN { RS = "</message>" }
    /<translation type="unfinished"|<translation( type="[a-z]+")?><\/translation>|<translation\/>/ {
        if (match($0, /<source>[^<]*<\/source>/))
            print substr($0, RSTART + 8, RLENGTH - 17)
    }' "$copy")
if [ -n "$untranslated" ]; then
    echo "$(basename "$ts") lacks the translation of:" >&2
    echo "$untranslated" >&2
    failed=1
fi
[ "$(grep -c '<source>' "$copy")" -gt 0 ] || {
    echo "lupdate found no text in the sources" >&2
    failed=1
}
exit $failed
