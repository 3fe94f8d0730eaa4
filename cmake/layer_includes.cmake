# Fails when a source or header of LAYER includes a header of a layer that is
# not among ALLOWED (comma-separated): the core's layers may include only
# their own headers and those of the layers below them.
#   cmake -DSOURCE_DIR=src -DLAYER=scan -DALLOWED=platform,config,rules,scan
#         -DLAYERS=platform,...,ui -DSTAMP=file -P layer_includes.cmake
cmake_minimum_required(VERSION 3.25)
string(REPLACE "," ";" allowed "${ALLOWED}")
string(REPLACE "," ";" layers "${LAYERS}")
file(GLOB files ${SOURCE_DIR}/${LAYER}/*.h ${SOURCE_DIR}/${LAYER}/*.cpp)
set(upward "")
foreach(file ${files})
  file(STRINGS ${file} includes REGEX "^[ \t]*#[ \t]*include[ \t]*\"[a-z_]+/")
  foreach(line ${includes})
    string(REGEX REPLACE "^[^\"]*\"([a-z_]+)/([^\"]*)\".*" "\\1/\\2" header "${line}")
    string(REGEX REPLACE "/.*" "" folder "${header}")
    if(folder IN_LIST layers AND NOT folder IN_LIST allowed)
      file(RELATIVE_PATH name ${SOURCE_DIR} ${file})
      string(APPEND upward "  src/${name} includes ${header}\n")
    endif()
  endforeach()
endforeach()
if(upward)
  message(FATAL_ERROR "The ${LAYER} layer may include only ${ALLOWED}:\n${upward}")
endif()
file(TOUCH ${STAMP})
