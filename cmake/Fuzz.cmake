# libFuzzer targets (clang only; tools/fuzz.sh configures build-fuzz/ with QMX_FUZZ=ON).
# Each folder with something worth fuzzing keeps its targets, seed corpora and dictionaries in
# a fuzz/ subfolder. Only the libraries a target drives get the coverage hooks and the
# sanitizers; Qt and the system libraries run as installed.
option(QMX_FUZZ "Build the libFuzzer targets" OFF)
if(QMX_FUZZ AND NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
  message(FATAL_ERROR "QMX_FUZZ needs clang (e.g. -DCMAKE_CXX_COMPILER=clang++-14)")
endif()

# qmx_fuzz_target(name SOURCES file... DRIVES library... [LINKS library...])
function(qmx_fuzz_target name)
  cmake_parse_arguments(F "" "" "SOURCES;DRIVES;LINKS" ${ARGN})
  foreach(library ${F_DRIVES})
    target_compile_options(${library} PRIVATE -fsanitize=fuzzer-no-link,address,undefined)
  endforeach()
  add_executable(${name} ${F_SOURCES})
  set_target_properties(${name} PROPERTIES AUTOMOC OFF)
  target_compile_options(${name} PRIVATE -fsanitize=fuzzer,address,undefined)
  target_link_options(${name} PRIVATE -fsanitize=fuzzer,address,undefined)
  # Like the tests, a fuzz target sees every folder.
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR})
  target_link_libraries(${name} PRIVATE ${F_DRIVES} ${F_LINKS})
endfunction()

# Adds the calling folder's fuzz/ subfolder when fuzz targets are wanted.
macro(qmx_fuzz_folder)
  if(QMX_FUZZ)
    add_subdirectory(fuzz)
  endif()
endmacro()
