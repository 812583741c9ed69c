cmake_policy(VERSION 3.25)

# Checks that every source under SRC includes only headers of its own layer or of the layers below it.
#   cmake -DSRC=<folder> -P CheckLayers.cmake
# Prints one line per wrong include and exits non-zero when there is any.

# The layers, lowest first. Folders on one line are one layer and may include each other. A folder under
# widgets/ is a widget module, loaded by the program when it is first used: no other widget folder and
# nothing above includes it (the program reaches it only through what it registers).
set(layers
  "platform"
  "settings"
  "strip"
  "widgets"
  "feed desktop palette configure"
  "app")
# Folders that stand apart and include none of the others (tessarine-askpass carries no Qt).
set(standalone askpass)

if(NOT SRC OR NOT IS_DIRECTORY "${SRC}")
  message(FATAL_ERROR "CheckLayers: SRC must name the source folder")
endif()
get_filename_component(SRC "${SRC}" ABSOLUTE)

set(rank 0)
foreach(layer IN LISTS layers)
  string(REPLACE " " ";" folders "${layer}")
  foreach(folder IN LISTS folders)
    set(rank_${folder} ${rank})
  endforeach()
  math(EXPR rank "${rank} + 1")
endforeach()
foreach(folder IN LISTS standalone)
  set(rank_${folder} standalone)
endforeach()

set(faults "")
file(GLOB top LIST_DIRECTORIES true RELATIVE "${SRC}" "${SRC}/*")
foreach(folder IN LISTS top)
  if(IS_DIRECTORY "${SRC}/${folder}" AND NOT DEFINED rank_${folder})
    list(APPEND faults "src/${folder}: in no layer (add it to the layers in tests/layering/CheckLayers.cmake)")
  endif()
endforeach()

file(GLOB_RECURSE sources RELATIVE "${SRC}" "${SRC}/*.h" "${SRC}/*.hpp" "${SRC}/*.cpp")
list(SORT sources)
foreach(source IN LISTS sources)
  string(REGEX MATCH "^[^/]+" from "${source}")
  if(NOT DEFINED rank_${from})
    continue()
  endif()
  file(STRINGS "${SRC}/${source}" includes REGEX "^[ \t]*#[ \t]*include[ \t]*\"[^\"/]+/")
  foreach(line IN LISTS includes)
    string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*\"([^\"]+)\".*" "\\1" header "${line}")
    string(REGEX MATCH "^[^/]+" to "${header}")
    if(NOT DEFINED rank_${to})
      continue()
    endif()
    if(to STREQUAL "widgets" AND NOT from STREQUAL "widgets")
      list(APPEND faults "src/${source}: includes \"${header}\", but widget modules are reached only through their registration")
      continue()
    endif()
    if(from STREQUAL "widgets" AND to STREQUAL "widgets")
      string(REGEX MATCH "^widgets/[^/]+" own "${source}")
      string(REGEX MATCH "^widgets/[^/]+" other "${header}")
      if(NOT own STREQUAL other)
        list(APPEND faults "src/${source}: includes \"${header}\", but one widget module never includes another")
      endif()
      continue()
    endif()
    if(to STREQUAL from)
      continue()
    endif()
    if(rank_${from} STREQUAL "standalone" OR rank_${to} STREQUAL "standalone")
      list(APPEND faults "src/${source}: includes \"${header}\", but ${from}/ and ${to}/ stand apart")
    elseif(rank_${to} GREATER rank_${from})
      list(APPEND faults "src/${source}: includes \"${header}\", but ${to}/ is not below ${from}/")
    endif()
  endforeach()
endforeach()

if(faults)
  list(JOIN faults "\n" text)
  message("${text}")
  list(LENGTH faults count)
  message(FATAL_ERROR "${count} include(s) against the layers")
endif()
message(STATUS "Every include follows the layers")
