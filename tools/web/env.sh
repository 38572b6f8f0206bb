# Sourced by every web script: makes Debian's emscripten usable with the
# node the machine has.
#
# Debian's emscripten finds its JavaScript helpers (acorn for the optimiser
# passes of -O1 and above) in Debian's shared node-modules folder, which a
# node from another source does not search: NODE_PATH names it. Output run
# under node must not use node's own fetch(), which cannot load the .wasm
# from a file path: web_node adds --no-experimental-fetch.

web_node_modules() {
  local dir
  for dir in /usr/share/nodejs /usr/lib/nodejs; do
    [[ -d "$dir/acorn" ]] && { echo "$dir"; return 0; }
  done
  return 1
}

if ! NIGHTJAR_NODE_MODULES=$(web_node_modules); then
  echo "web: acorn not found in Debian's node-modules folder (./setup.sh web installs emscripten)" >&2
  return 1
fi
case ":${NODE_PATH:-}:" in
  *":$NIGHTJAR_NODE_MODULES:"*) ;;
  *) export NODE_PATH=$NIGHTJAR_NODE_MODULES${NODE_PATH:+:$NODE_PATH} ;;
esac

# The compiler wrappers beside this file carry the same set-up into builds
# that CMake or make start later.
NIGHTJAR_WEB_TOOLS=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
export NIGHTJAR_WEB_TOOLS

web_node() { node --no-experimental-fetch "$@"; }
