#!/usr/bin/env bash
# Builds one shippable package into dist/: ./package.sh <target>
# Each target is a script packaging/<target>.sh; the rest of the arguments go
# to it. The target must be one of those names exactly: a path such as
# ../capture would otherwise run any script it reaches.
set -euo pipefail
cd "$(dirname "$0")"
# packaging/common.sh and packaging/debsrc.sh are sourced by the targets.
targets() {
  for f in packaging/*.sh; do
    f=${f##*/}
    [[ $f == common.sh || $f == debsrc.sh ]] || echo "${f%.sh}"
  done
}
known_target() {
  local t
  for t in $(targets); do [[ "$1" == "$t" ]] && return 0; done
  return 1
}
if (($# == 0)) || ! known_target "$1"; then
  echo "usage: ./package.sh <target>; targets:" >&2
  targets | sed 's/^/  /' >&2
  exit 2
fi
target=$1
shift
exec bash "packaging/$target.sh" "$@"
