#!/usr/bin/env bash
# Builds one shippable package into dist/: ./package.sh <target>
# Each target is a script packaging/<target>.sh; the rest of the arguments go
# to it.
set -euo pipefail
cd "$(dirname "$0")"
targets() { for f in packaging/*.sh; do f=${f##*/}; [[ $f == common.sh ]] || echo "  ${f%.sh}"; done; }
if (($# == 0)) || [[ ! -f "packaging/$1.sh" || "$1" == common ]]; then
  echo "usage: ./package.sh <target>; targets:" >&2
  targets >&2
  exit 2
fi
target=$1
shift
exec bash "packaging/$target.sh" "$@"
