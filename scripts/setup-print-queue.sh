#!/bin/sh
# Starts the CUPS scheduler with a PDF print queue named PDF as the default printer, so that
# printing can be tried without a label printer. Needs root (or sudo).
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
if ! lpstat -p PDF >/dev/null 2>&1; then
  $SUDO lpadmin -p PDF -v cups-pdf:/ -E -m lsb/usr/cups-pdf/CUPS-PDF_opt.ppd
fi
$SUDO cupsenable PDF
$SUDO cupsaccept PDF
$SUDO lpadmin -d PDF
