#!/usr/bin/env bash
# Installs the Debian packages nightjar needs to build, test and play, when
# they are missing. As root it installs them; otherwise it prints the one
# command to run.
set -euo pipefail

PACKAGES=(
  # toolchain and test frameworks
  build-essential cmake pkg-config clang libclang-rt-14-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  # platform modules and the libraries opened at run time
  libsdl2-dev libstb-dev zlib1g-dev libgl-dev libgl1-mesa-dri libglu1-mesa libglu1-mesa-dev
  libopenal1 libopenal-dev libvorbis-dev
  # a display for machines without one, and input for the tests
  xvfb xauth xdotool
)
# Packages the content tool and later stages add are listed in setup.d/*.list.
shopt -s nullglob
for list in "$(dirname "$0")"/setup.d/*.list; do
  while read -r pkg _; do
    [[ -z "$pkg" || "$pkg" == \#* ]] && continue
    PACKAGES+=("$pkg")
  done < "$list"
done

missing=()
for pkg in "${PACKAGES[@]}"; do
  status=$(dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null || true)
  [[ "$status" == "install ok installed" ]] || missing+=("$pkg")
done

if ((${#missing[@]} == 0)); then
  exit 0
fi

if [[ $(id -u) -ne 0 ]]; then
  echo "nightjar needs these packages; please run:"
  echo "  sudo apt-get install -y ${missing[*]}"
  exit 1
fi

echo "Installing: ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
apt-get update -qq
apt-get install -y -qq --no-install-recommends "${missing[@]}"
