# Shell side of CMakePresets.json (sourced from the repository's root): every
# script configures and builds through a named preset and asks the presets
# file for its folder, so a build's folder and options are written once.

# preset_dir <preset>: the preset's build folder.
preset_dir() {
  cmake -D PRESET="$1" -P cmake/preset_dir.cmake
}

# build_preset <preset> [configure arguments...]: configures and builds it.
build_preset() {
  cmake --preset "$1" "${@:2}"
  cmake --build --preset "$1" -j"$(nproc)"
}
