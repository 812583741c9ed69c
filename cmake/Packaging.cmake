# The Debian package: `cpack -G DEB` in a build folder. The libraries the programs link are found by
# dpkg-shlibdeps; what the program loads or runs at run time (icon theme, sound theme, GStreamer
# plug-ins, git, pactl, xdg-open) comes from scripts/packages-run.txt, the one list scripts/setup
# installs from too.
include(GNUInstallDirs)

# The licence, where Debian keeps one for each package.
install(FILES ${PROJECT_SOURCE_DIR}/LICENSE DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/tessarine RENAME copyright)

# Who answers for the package: the project's own address, as its commits carry it. A distributor
# packaging it puts their own here.
set(TESSARINE_PACKAGE_MAINTAINER "vantorel <maintainers@users.noreply.c-seed-9ed347d3.example>"
    CACHE STRING "The Debian package's maintainer, \"name <address>\"")

# The package's changelog (packaging/changelog) names the version: its newest entry must be this
# release's, and the number after its "-" is the package's own revision.
set(TESSARINE_DEBIAN_CHANGELOG ${PROJECT_SOURCE_DIR}/packaging/changelog)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${TESSARINE_DEBIAN_CHANGELOG})
file(STRINGS ${TESSARINE_DEBIAN_CHANGELOG} newest LIMIT_COUNT 1)
if(NOT newest MATCHES "^tessarine \\(([^)-]+)-([0-9]+)\\) ")
  message(FATAL_ERROR "${TESSARINE_DEBIAN_CHANGELOG}: the first line names no version such as \"tessarine (${PROJECT_VERSION}-1) \"")
endif()
if(NOT CMAKE_MATCH_1 STREQUAL PROJECT_VERSION)
  message(FATAL_ERROR "${TESSARINE_DEBIAN_CHANGELOG}: the newest entry is for ${CMAKE_MATCH_1}, the project is ${PROJECT_VERSION}")
endif()
set(TESSARINE_DEBIAN_REVISION ${CMAKE_MATCH_2})

# The changelog and the manual pages go in compressed the way Debian keeps them: gzip at its best,
# without a name or time stamp, so the same sources give the same bytes.
set(compressed "")
foreach(source IN ITEMS packaging/changelog packaging/man/tessarine.1 packaging/man/tessarine-askpass.1)
  get_filename_component(name ${source} NAME)
  if(name STREQUAL "changelog")
    set(name changelog.Debian)
  endif()
  set(copy ${PROJECT_BINARY_DIR}/packaging/${name})
  add_custom_command(OUTPUT ${copy}.gz
    COMMAND ${CMAKE_COMMAND} -E copy ${PROJECT_SOURCE_DIR}/${source} ${copy}
    COMMAND gzip -9nf ${copy}
    DEPENDS ${PROJECT_SOURCE_DIR}/${source}
    COMMENT "Compressing ${name}"
    VERBATIM)
  list(APPEND compressed ${copy}.gz)
endforeach()
add_custom_target(tessarine_package_documents ALL DEPENDS ${compressed})
# lintian's word on findings that are right for this package, each with its reason.
install(FILES ${PROJECT_SOURCE_DIR}/packaging/lintian-overrides DESTINATION ${CMAKE_INSTALL_DATADIR}/lintian/overrides
        RENAME tessarine)
install(FILES ${PROJECT_BINARY_DIR}/packaging/changelog.Debian.gz DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/tessarine)
install(FILES ${PROJECT_BINARY_DIR}/packaging/tessarine.1.gz ${PROJECT_BINARY_DIR}/packaging/tessarine-askpass.1.gz
        DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)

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
# Debian's synopsis style: a phrase without a leading article.
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "strip of small widgets along a screen edge")
set(CPACK_PACKAGE_CONTACT "${TESSARINE_PACKAGE_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_RELEASE ${TESSARINE_DEBIAN_REVISION})
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
set(CPACK_GENERATOR DEB)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
# The summary above is the description's first line; this is the text under it, in lines that fit
# the 80 columns package tools show.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
    "Tessarine puts a thin strip of small widgets (a focus timer, music, the\n"
    "weather, git, the clipboard, the calendar and more) along an edge of the\n"
    "screen, with a configure window and a command palette.")
string(JOIN "" CPACK_DEBIAN_PACKAGE_DESCRIPTION ${CPACK_DEBIAN_PACKAGE_DESCRIPTION})
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The shared kit ships inside the package; the program's and the modules' links to it are found in the
# build's copy (one folder: CPack joins several wrongly).
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS_PRIVATE_DIRS ${PROJECT_BINARY_DIR}/${CMAKE_INSTALL_LIBDIR}/tessarine)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "${TESSARINE_RUN_DEPENDS}")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "${TESSARINE_RUN_RECOMMENDS}")
include(CPack)
