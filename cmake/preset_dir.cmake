# cmake -D PRESET=<name> -P cmake/preset_dir.cmake: prints the build folder
# of a configure preset, so that scripts take it from CMakePresets.json
# instead of keeping their own copy.
get_filename_component(root ${CMAKE_CURRENT_LIST_DIR} DIRECTORY)
file(READ ${root}/CMakePresets.json presets)
string(JSON count LENGTH "${presets}" configurePresets)
math(EXPR last "${count} - 1")
foreach(i RANGE ${last})
  string(JSON name GET "${presets}" configurePresets ${i} name)
  if(name STREQUAL PRESET)
    string(JSON dir GET "${presets}" configurePresets ${i} binaryDir)
    string(REPLACE "\${sourceDir}" "${root}" dir "${dir}")
    execute_process(COMMAND ${CMAKE_COMMAND} -E echo "${dir}")
    return()
  endif()
endforeach()
message(FATAL_ERROR "CMakePresets.json has no configure preset '${PRESET}'")
