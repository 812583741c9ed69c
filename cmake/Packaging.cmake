# The Debian package: `cpack -G DEB` in a build folder. The libraries the programs link are found by
# dpkg-shlibdeps; what the program loads or runs at run time (icon theme, sound theme, GStreamer
# plug-ins, git, pactl, xdg-open) comes from scripts/packages-run.txt, the one list scripts/setup
# installs from too.
include(GNUInstallDirs)

# The licence, where Debian keeps one for each package.
install(FILES ${PROJECT_SOURCE_DIR}/LICENSE DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/tessarine RENAME copyright)

function(tessarine_read_run_time_list file out_depends out_recommends)
  file(STRINGS "${file}" lines)
  set(section "")
  set(depends "")
  set(recommends "")
  foreach(line IN LISTS lines)
    string(STRIP "${line}" line)
    if(line STREQUAL "" OR line MATCHES "^#")
      continue()
    elseif(line MATCHES "^\\[([a-z]+)\\]$")
      set(section "${CMAKE_MATCH_1}")
    elseif(section STREQUAL "depends")
      list(APPEND depends "${line}")
    elseif(section STREQUAL "recommends")
      list(APPEND recommends "${line}")
    else()
      message(FATAL_ERROR "${file}: \"${line}\" is outside a [depends] or [recommends] section")
    endif()
  endforeach()
  list(JOIN depends ", " depends)
  list(JOIN recommends ", " recommends)
  set(${out_depends} "${depends}" PARENT_SCOPE)
  set(${out_recommends} "${recommends}" PARENT_SCOPE)
endfunction()

set(TESSARINE_RUN_TIME_LIST ${PROJECT_SOURCE_DIR}/scripts/packages-run.txt)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${TESSARINE_RUN_TIME_LIST})
tessarine_read_run_time_list(${TESSARINE_RUN_TIME_LIST} TESSARINE_RUN_DEPENDS TESSARINE_RUN_RECOMMENDS)

set(CPACK_PACKAGE_NAME tessarine)
set(CPACK_PACKAGE_VENDOR vantorel)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "A strip of small widgets along a screen edge")
set(CPACK_PACKAGE_CONTACT "vantorel")
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
set(CPACK_GENERATOR DEB)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
# The summary above is the description's first line; this is the text under it.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
    "Tessarine puts a thin strip of small widgets (a focus timer, music, the weather, git, the clipboard, the calendar and more) along an edge of the screen, with a configure window and a command palette.")
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The shared kit ships inside the package; the program's and the modules' links to it are found in the
# build's copy (one folder: CPack joins several wrongly).
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS_PRIVATE_DIRS ${PROJECT_BINARY_DIR}/${CMAKE_INSTALL_LIBDIR}/tessarine)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "${TESSARINE_RUN_DEPENDS}")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "${TESSARINE_RUN_RECOMMENDS}")
include(CPack)
