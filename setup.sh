#!/usr/bin/env bash
# Installs the Debian packages nightjar needs to build, test and play, when
# they are missing. As root it installs them; otherwise it prints the
# commands to run.
#
#   ./setup.sh              what the host build, its tests and the tools need
#   ./setup.sh <profile>... also the packages of an extra build, listed in
#                           setup.d/<profile>/*.list (for example i386)
#
# A list may name packages of another architecture (libsdl2-dev:i386); that
# architecture is added to dpkg first when it is missing.
set -euo pipefail
HERE=$(dirname "$0")

PACKAGES=(
  # toolchain and test frameworks
  build-essential cmake ccache pkg-config clang libclang-rt-14-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  # platform modules and the libraries opened at run time
  libsdl2-dev libstb-dev zlib1g-dev libgl-dev libgl1-mesa-dri libglu1-mesa libglu1-mesa-dev
  libopenal1 libopenal-dev libvorbis-dev
  # a display for machines without one, and input for the tests
  xvfb xauth xdotool
)

read_lists() {
  local list pkg
  for list in "$@"; do
    while read -r pkg _; do
      [[ -z "$pkg" || "$pkg" == \#* ]] && continue
      PACKAGES+=("$pkg")
    done < "$list"
  done
}

shopt -s nullglob
# Packages the content tool and later stages add are listed in setup.d/*.list.
read_lists "$HERE"/setup.d/*.list
for profile in "$@"; do
  lists=("$HERE/setup.d/$profile"/*.list)
  if ((${#lists[@]} == 0)); then
    echo "setup.sh: unknown profile '$profile' (no setup.d/$profile/*.list)" >&2
    exit 2
  fi
  read_lists "${lists[@]}"
done

# Architectures the lists ask for that dpkg does not know yet.
known_archs=" $(dpkg --print-architecture) $(dpkg --print-foreign-architectures | tr '\n' ' ') "
new_archs=()
for pkg in "${PACKAGES[@]}"; do
  [[ "$pkg" == *:* ]] || continue
  arch=${pkg##*:}
  [[ "$known_archs" == *" $arch "* || " ${new_archs[*]} " == *" $arch "* ]] || new_archs+=("$arch")
done

# A name without an architecture means the machine's own (or "all"): the
# same package may also be installed for another architecture.
native=$(dpkg --print-architecture)
installed() {
  local want=$1 arch=$native
  [[ "$want" == *:* ]] && arch=${want##*:}
  dpkg-query -W -f='${Status}|${Architecture}\n' "$want" 2>/dev/null |
    grep -qx -e "install ok installed|$arch" -e "install ok installed|all"
}

missing=()
for pkg in "${PACKAGES[@]}"; do
  installed "$pkg" || missing+=("$pkg")
done

if ((${#missing[@]} == 0)); then
  exit 0
fi

if [[ $(id -u) -ne 0 ]]; then
  echo "nightjar needs these packages; please run:"
  for arch in "${new_archs[@]}"; do
    echo "  sudo dpkg --add-architecture $arch"
  done
  ((${#new_archs[@]} == 0)) || echo "  sudo apt-get update"
  echo "  sudo apt-get install -y ${missing[*]}"
  exit 1
fi

for arch in "${new_archs[@]}"; do
  echo "Adding the package architecture $arch"
  dpkg --add-architecture "$arch"
done
echo "Installing: ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
apt-get update -qq
apt-get install -y -qq --no-install-recommends "${missing[@]}"
