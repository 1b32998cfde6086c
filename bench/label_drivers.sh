#!/bin/bash
# The example label with three copies on a queue of each driver kind the scheduler ships
# (ZPL, EPL2, EPL1, generic PostScript, cups-pdf), each queue of its own pointed at the
# virtual printer's network side (cups-pdf writes a file): the answer, the labels that came
# out and the time of the whole `kvllabel print`, which returns once the job is completed.
# As root, with the scheduler running. Usage: bench/label_drivers.sh [BUILD_DIR] [RUNS]
set -eu
src=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$src/build-rel}
runs=${2:-10}
bin="$build/bin"
export QT_QPA_PLATFORM=offscreen

work=$(mktemp -d)
queues=()
cleanup() {
  jobs -p | xargs -r kill 2>/dev/null || true
  for q in "${queues[@]}"; do
    lpadmin -x "$q" 2>/dev/null || true
    rm -f "/var/log/cups/cups-pdf-${q}_log" # cups-pdf's log outlives its queue
  done
  rm -rf "$work"
}
trap cleanup EXIT

line="$work/line1"
mkdir -p "$line"
cp -R "$src/examples/line1/." "$line"/
"$bin/kvllabel" db init "$line" >/dev/null
"$bin/kvllabel" db import "$line" "$src/examples/models.csv" >/dev/null

# Labels in what a printer of that language received.
count_labels() { # kind folder
  case $1 in
  zpl) grep -ho '[0-9]* labels\?' "$2/sim.out" | awk '{ n += $1 } END { print n + 0 }' ;;
  epl2) cat "$2"/job-* 2>/dev/null | grep -ac '^P[0-9]' || true ;;
  # Line mode: each ESC E ends a label; ESC g and three digits of length lead a dot row.
  epl1) cat "$2"/job-* 2>/dev/null | python3 -c '
import sys
job, i, n = sys.stdin.buffer.read(), 0, 0
while i + 1 < len(job):
    if job[i:i + 2] == b"\x1bg": i += 5 + int(job[i + 2:i + 5] or 0)
    elif job[i:i + 2] == b"\x1bE": n, i = n + 1, i + 2
    else: i += 1
print(n)' ;;
  ps) cat "$2"/job-* 2>/dev/null | grep -ac '^%%Page:' || true ;;
  pdf) find "$HOME/PDF" /var/spool/cups-pdf/ANONYMOUS -name '*.pdf' -newer "$2/marker" \
         2>/dev/null | while read -r f; do pdfinfo "$f" | awk '/^Pages:/ { print $2 }'; done |
         awk '{ n += $1 } END { print n + 0 }' ;;
  esac
}

printf '%-6s %-8s %-7s %s\n' driver answer labels "ms per print (median of $runs)"
for kind in zpl epl2 epl1 ps pdf; do
  queue="kvlbench-$kind-$$"
  folder="$work/$kind"
  mkdir -p "$folder"
  case $kind in
  zpl) model=drv:///sample.drv/zebra.ppd ;;
  epl2) model=drv:///sample.drv/zebraep2.ppd ;;
  epl1) model=drv:///sample.drv/zebraep1.ppd ;;
  ps) model=drv:///sample.drv/generic.ppd ;;
  pdf) model=lsb/usr/cups-pdf/CUPS-PDF_opt.ppd ;;
  esac
  if [ "$kind" = pdf ]; then
    uri=cups-pdf:/
  else
    "$bin/kvllabel-printer-sim" --raw-port 0 --out "$folder" --dpi 203 >"$folder/sim.out" &
    for _ in $(seq 1 50); do [ "$(wc -l <"$folder/sim.out")" -ge 2 ] && break; sleep 0.1; done
    uri="socket://$(sed -n 2p "$folder/sim.out")"
  fi
  options=(-o PageSize=Custom.100x130mm)
  [ "$kind" = ps ] || [ "$kind" = pdf ] || options+=(-o Resolution=203dpi)
  lpadmin -p "$queue" -E -v "$uri" -m "$model" "${options[@]}" 2>/dev/null
  queues+=("$queue")
  touch "$folder/marker"

  answer=$(PRINTER=$queue "$bin/kvllabel" print "$line" KM-450M-144H \
    --serial KM450M2612000123 --qty 3 2>&1 | tail -1)
  sleep 2
  labels=$(count_labels "$kind" "$folder")
  times=()
  for _ in $(seq 1 "$runs"); do
    start=$(date +%s%N)
    PRINTER=$queue "$bin/kvllabel" print "$line" KM-450M-144H --serial KM450M2612000123 \
      --qty 1 >/dev/null 2>&1 || true
    times+=($((($(date +%s%N) - start) / 1000000)))
  done
  median=$(printf '%s\n' "${times[@]}" | sort -n | awk '{ a[NR] = $1 } END { print a[int((NR + 1) / 2)] }')
  printf '%-6s %-8s %-7s %s\n' "$kind" "$answer" "$labels" "$median"
done
