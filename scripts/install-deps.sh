#!/bin/sh
# Installs what KvlLabel needs on Debian 12 (as root or through sudo):
#   scripts/install-deps.sh [run|build|test ...]
# run: what the programs need on a line PC; build: compiler, headers and packaging tools;
# test: what the tests need beyond the build. Without a name: build and test. The lists are
# scripts/deps/NAME.txt, one package a line.
set -eu
deps=$(cd "$(dirname "$0")/deps" && pwd)
[ $# -gt 0 ] || set -- build test
packages=""
for list in "$@"; do
  case $list in
  run | build | test) ;;
  *)
    echo "usage: $0 [run|build|test ...]" >&2
    exit 2
    ;;
  esac
  packages="$packages $(sed -e 's/#.*//' "$deps/$list.txt")"
done
SUDO=""
[ "$(id -u)" -eq 0 ] || SUDO=sudo
export DEBIAN_FRONTEND=noninteractive
# Wait for another package run instead of failing on its lock.
APT="apt-get -o DPkg::Lock::Timeout=600"
$SUDO $APT update -qq
# shellcheck disable=SC2086 # one word per package
$SUDO $APT install -y -qq --no-install-recommends $packages >/dev/null
