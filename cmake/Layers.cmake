# The build enforces the layering: each library's sources see, through a folder of links
# made at configure time, only their own folder and the folders the library names. An
# include of any other folder does not resolve, so a wrong-direction include fails to
# compile. Folders that keep internals publish a list of headers; others see only those.

set(QMX_LAYER_DIR ${CMAKE_BINARY_DIR}/layers)

# qmx_publish(folder header...): the headers other folders may include.
function(qmx_publish folder)
  set(dir ${QMX_LAYER_DIR}/published/${folder})
  file(REMOVE_RECURSE ${dir})
  file(MAKE_DIRECTORY ${dir})
  foreach(header ${ARGN})
    file(CREATE_LINK ${PROJECT_SOURCE_DIR}/${folder}/${header} ${dir}/${header} SYMBOLIC)
  endforeach()
  set_property(GLOBAL PROPERTY QMX_PUBLISHED_${folder} ${dir})
endfunction()

# A folder is seen file by file, never with its subfolders: a library that sees accounts/ does
# not see accounts/forms/ or accounts/fuzz/ unless it names them too.
function(_qmx_link_folder farm folder target_path)
  file(MAKE_DIRECTORY ${farm}/${folder})
  file(GLOB entries LIST_DIRECTORIES false RELATIVE ${target_path} ${target_path}/*)
  foreach(entry ${entries})
    file(CREATE_LINK ${target_path}/${entry} ${farm}/${folder}/${entry} SYMBOLIC)
  endforeach()
endfunction()

# qmx_layer(target folder [SEES folder...]): target compiles against folder (whole) and
# the published part of each folder it sees.
function(qmx_layer target folder)
  cmake_parse_arguments(L "" "" "SEES" ${ARGN})
  set(farm ${QMX_LAYER_DIR}/${target})
  file(REMOVE_RECURSE ${farm})
  file(MAKE_DIRECTORY ${farm})
  set(folders ${folder} ${L_SEES})
  list(REMOVE_DUPLICATES folders)
  foreach(seen ${folders})
    get_property(published GLOBAL PROPERTY QMX_PUBLISHED_${seen})
    if(published AND NOT seen STREQUAL folder)
      _qmx_link_folder(${farm} ${seen} ${published})
    else()
      _qmx_link_folder(${farm} ${seen} ${PROJECT_SOURCE_DIR}/${seen})
    endif()
  endforeach()
  target_include_directories(${target} PRIVATE ${farm})
endfunction()

# qmx_library(name folder SEES ... LINKS ...): a static library of the folder's sources.
function(qmx_library name folder)
  cmake_parse_arguments(L "" "" "SEES;LINKS" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/${folder}/*.cpp
       ${PROJECT_SOURCE_DIR}/${folder}/*.h)
  add_library(${name} STATIC ${sources})
  set_target_properties(${name} PROPERTIES LINKER_LANGUAGE CXX)
  qmx_layer(${name} ${folder} SEES ${L_SEES})
  target_link_libraries(${name} ${L_LINKS})
endfunction()
