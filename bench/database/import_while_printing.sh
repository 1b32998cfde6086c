#!/bin/bash
# Imports MODELS new models into a line's model file while PRINTERS processes print labels of
# the line's own models, one after another, until the import has ended. Every label must be
# answered "OK": the import never keeps a label out of the file for longer than its busy wait.
# Prints the labels printed and failed and ends 1 when any failed.
# Usage: import_while_printing.sh BIN_DIR SOURCE_DIR [MODELS [PRINTERS]]
set -eu
bin=$1
src=$2
models=${3:-200000}
printers=${4:-4}
export PATH="$bin:$PATH"
export QT_QPA_PLATFORM=offscreen

work=$(mktemp -d)
cleanup() {
  jobs -p | xargs -r kill 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

line="$work/line1"
mkdir -p "$line"
cp -R "$src/examples/line1/." "$line"/
kvllabel db init "$line" >/dev/null
kvllabel db import "$line" "$src/examples/models.csv" >/dev/null
model=$(kvllabel db list "$line" | head -n 1 | cut -f 1)

head -n 1 "$src/examples/models.csv" >"$work/import.csv"
awk -v n="$models" 'BEGIN { for (i = 1; i <= n; i++)
  printf "KM-IMPORT-%07d,450,41.5,10.85,49.6,11.48,1500,Import line %d,24.5\n", i, i }' \
  >>"$work/import.csv"

# Each printer prints until the import's end is marked, then once more.
printer() {
  local n=$1
  local ok=0 failed=0 answer
  while :; do
    local last=0
    [ -e "$work/done" ] && last=1
    answer=$(kvllabel print "$line" "$model" --serial "S$n" --output "$work/label$n.png" \
      2>>"$work/errors$n") || true
    answer=${answer%%$'\n'*}
    if [ "$answer" = "OK" ]; then
      ok=$((ok + 1))
    else
      failed=$((failed + 1))
      echo "printer $n: \"$answer\"" >>"$work/errors$n"
    fi
    [ "$last" = 1 ] && break
  done
  echo "$ok $failed" >"$work/count$n"
}

for n in $(seq 1 "$printers"); do
  printer "$n" &
done
sleep 0.5
start=$(date +%s.%N)
kvllabel db import "$line" "$work/import.csv"
end=$(date +%s.%N)
touch "$work/done"
wait

ok=0
failed=0
for n in $(seq 1 "$printers"); do
  read -r o f <"$work/count$n"
  ok=$((ok + o))
  failed=$((failed + f))
  if [ "$f" -gt 0 ]; then grep -h "printer\|label not printed" "$work/errors$n" | head -n 5 >&2; fi
done
echo "import of $models models: $(echo "$end - $start" | bc) s; $printers printers:" \
  "$ok labels OK, $failed failed"
[ "$failed" = 0 ]
