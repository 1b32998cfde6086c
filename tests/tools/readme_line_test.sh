#!/bin/bash
# Runs the README's "whole line without hardware" recipe as a reader would type it, with a
# queue name, port and folders of its own so that it meets nothing else on the machine:
# the virtual printer must receive the three labels asked for.
# Usage: readme_line_test.sh BIN_DIR SOURCE_DIR
set -eu
bin=$1
src=$2
export PATH="$bin:$PATH"

work=$(mktemp -d)
queue="kvltest-readme-$$"
port=$(python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
cleanup() {
  jobs -p | xargs -r kill 2>/dev/null || true
  lpadmin -x "$queue" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

# The indented block after the paragraph that announces it.
recipe=$(awk '/^A whole line then runs without hardware/ { found = 1; next }
              found && /^    / { print substr($0, 5); block = 1; next }
              found && block { exit }' "$src/README.md")
if [ -z "$recipe" ]; then
  echo "README.md has no line recipe" >&2
  exit 1
fi

# The folder of ./scripts/run-example.sh, made the same way.
line="$work/line1"
mkdir -p "$line"
cp -R "$src/examples/line1/." "$line"/
kvllabel db init "$line" >/dev/null
kvllabel db import "$line" "$src/examples/models.csv" >/dev/null

recipe=${recipe//\/tmp\/labels/$work/labels}
recipe=${recipe//9100/$port}
recipe=${recipe//LABEL/$queue}
recipe=${recipe//out\/line1/$line}
echo "$recipe"

cd "$work"
eval "$recipe" >"$work/recipe.out" 2>&1 || {
  cat "$work/recipe.out" >&2
  exit 1
}

# The printer writes one summary line per job it has taken.
for _ in $(seq 1 200); do
  grep -q "job 1: 3 labels" "$work/recipe.out" && break
  sleep 0.1
done
cat "$work/recipe.out"
grep -q "job 1: 3 labels" "$work/recipe.out"
