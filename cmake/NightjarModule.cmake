# nightjar_module(<Name> SOURCES...) builds a platform module as
# Modules/<Name>.so (Modules/<Name>.dll on Windows) beside the executable,
# with only its entry points visible.
function(nightjar_module name)
  add_library(${name} MODULE ${ARGN})
  set_target_properties(${name} PROPERTIES
    PREFIX ""
    OUTPUT_NAME ${name}
    SUFFIX ${CMAKE_SHARED_MODULE_SUFFIX}
    LIBRARY_OUTPUT_DIRECTORY ${NIGHTJAR_MODULE_DIR}
    CXX_VISIBILITY_PRESET hidden
    C_VISIBILITY_PRESET hidden
    VISIBILITY_INLINES_HIDDEN ON)
endfunction()

# Adds every listed subdirectory; a listed folder that is missing stops the
# configure step, so that a lost folder is never left out without a word.
macro(nightjar_add_subdirs)
  foreach(dir ${ARGN})
    if(NOT EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/${dir}/CMakeLists.txt)
      message(FATAL_ERROR "${CMAKE_CURRENT_SOURCE_DIR}/${dir}/CMakeLists.txt is missing")
    endif()
    add_subdirectory(${dir})
  endforeach()
endmacro()
