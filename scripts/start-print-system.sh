#!/bin/sh
# Starts the CUPS scheduler for the printing tests, which add queues of their own and choose
# them per process (PRINTER): the machine's queues and its default printer stay as they are.
# Needs root (or sudo).
set -eu
SUDO=""
[ "$(id -u)" -eq 0 ] || SUDO=sudo
if ! lpstat -r 2>/dev/null | grep -q "is running"; then
  $SUDO cupsd
  for _ in 1 2 3 4 5 6 7 8 9 10; do
    lpstat -r 2>/dev/null | grep -q "is running" && break
    sleep 0.5
  done
fi
lpstat -r 2>/dev/null | grep -q "is running"
