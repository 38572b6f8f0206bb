# Shared steps of ./test.sh and the CI passes (sourced, run from the
# repository's root).

# The host test build: ./test.sh makes it, and the other passes take its data
# tree.
source cmake/presets.sh
HOST=$(preset_dir test)

configure_host_build() {
  cmake --preset test
}

# A pass that runs alone configures the host build itself.
host_build_configured() {
  [[ -f "$HOST/CMakeCache.txt" ]] || configure_host_build
}

# The host build's data tree, brought up to date for a pass that needs it.
host_data_tree() {
  host_build_configured
  cmake --build "$HOST" -j"$(nproc)" --target content_data
}

# ctest_on_xvfb <build dir> [ctest arguments...]: the tests of a build, with
# the window and GL tests on a virtual display.
ctest_on_xvfb() {
  local build=$1
  shift
  # Message boxes never wait for a person during the tests.
  export CI=${CI:-1}
  xvfb-run -a -s "-screen 0 1280x1024x24" \
    ctest --test-dir "$build" --output-on-failure -j"$(nproc)" "$@"
}
