#!/bin/sh
# Builds KvlLabel and prints a label of an example model: on the default printer when one is
# set up, else to out/label.pdf with a preview out/label.png.
set -eu
cd "$(dirname "$0")/.."
./scripts/install-deps.sh build test
cmake -S . -B build-release -G Ninja -DCMAKE_BUILD_TYPE=Release -DKVL_BUILD_TESTS=OFF -DKVL_BUILD_BENCH=OFF >/dev/null
cmake --build build-release -j"$(nproc)"
kvllabel=build-release/bin/kvllabel

line=out/line1
rm -rf "$line"
mkdir -p "$line"
cp -R examples/line1/. "$line"/
$kvllabel db init "$line"
$kvllabel db import "$line" examples/models.csv
$kvllabel db list "$line"

set -- "$line" KM-450M-144H --serial KM450M2612000123 --qty 1 \
  --glass "GL2612A0001;GL2612B0002;" --weight 24.5
if [ -n "$(lpstat -d 2>/dev/null | sed -n 's/^system default destination: //p')" ]; then
  $kvllabel print "$@"
else
  $kvllabel print "$@" --output out/label.pdf
  $kvllabel print "$@" --output out/label.png
  echo "label written to out/label.pdf (preview out/label.png)"
fi
