# Shared target helpers: one library per top folder and per widget folder, and the test executables.
include(GNUInstallDirs)

set(TESSARINE_WARNINGS -Wall -Wextra
  # A missing return is undefined behaviour, not a style matter.
  -Werror=return-type
  # A precompiled header the compiler rejects costs a full parse of everything it holds in every unit
  # that names it, silently; the build keeps none, and one that comes back must be one that works.
  -Werror=invalid-pch)
# The test build is kept free of warnings, so there a new one fails the build rather than scrolling by
# unread; a build elsewhere (another compiler, the package's flags) only reports them.
option(TESSARINE_WERROR "Fail the build on any warning in Tessarine's own code" OFF)
if(TESSARINE_WERROR)
  list(APPEND TESSARINE_WARNINGS -Werror)
endif()

# Unity builds: most of a unit's compile time is spent parsing the Qt headers it includes, so
# compiling a library's sources in batches parses them once per batch instead of once per file.
option(TESSARINE_UNITY_BUILD "Compile each library's and test's sources in batches" ON)
set(TESSARINE_UNITY_BATCH_SIZE 16 CACHE STRING "Sources per unity batch")

function(tessarine_batched name)
  if(TESSARINE_UNITY_BUILD)
    set_target_properties(${name} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE ${TESSARINE_UNITY_BATCH_SIZE})
  endif()
endfunction()

# The libraries the program and the widget modules both use are shared objects, so each of their
# singletons (the settings store, the notification hub, the window system) exists once in a process.
# A test program does not relink when only the inside of a shared library changed.
set(TESSARINE_KIT_LIBRARIES tessarine_platform tessarine_settings tessarine_strip tessarine_platform_browser
  tessarine_platform_calendar tessarine_platform_location tessarine_platform_sounds tessarine_platform_pdf
  tessarine_platform_http)
set(CMAKE_LINK_DEPENDS_NO_SHARED ON)
set(TESSARINE_KIT_OUTPUT_DIR ${PROJECT_BINARY_DIR}/${CMAKE_INSTALL_LIBDIR}/tessarine)
set(TESSARINE_MODULE_OUTPUT_DIR ${TESSARINE_KIT_OUTPUT_DIR}/widgets)

# tessarine_library(<name> [WIDGETS] SOURCES ... [LINK ...])
# A widget folder's library (tessarine_widgets_<folder>) is a module: a shared object the program does
# not link but loads when one of its widget kinds is first used; test programs link it directly.
function(tessarine_library name)
  cmake_parse_arguments(ARG "WIDGETS" "" "SOURCES;LINK" ${ARGN})
  if(name MATCHES "^tessarine_widgets_")
    add_library(${name} SHARED ${ARG_SOURCES})
    set_target_properties(${name} PROPERTIES LIBRARY_OUTPUT_DIRECTORY ${TESSARINE_MODULE_OUTPUT_DIR}
      INSTALL_RPATH "$ORIGIN/..")
    install(TARGETS ${name} LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}/tessarine/widgets)
  elseif(name IN_LIST TESSARINE_KIT_LIBRARIES)
    add_library(${name} SHARED ${ARG_SOURCES})
    set_target_properties(${name} PROPERTIES LIBRARY_OUTPUT_DIRECTORY ${TESSARINE_KIT_OUTPUT_DIR}
      INSTALL_RPATH "$ORIGIN")
    install(TARGETS ${name} LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}/tessarine)
  else()
    add_library(${name} STATIC ${ARG_SOURCES})
  endif()
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR}/src)
  target_compile_options(${name} PRIVATE ${TESSARINE_WARNINGS})
  target_link_libraries(${name} PUBLIC ${ARG_LINK})
  # WIDGETS is kept for readers: every library sees Qt Widgets through tessarine_platform.
  tessarine_batched(${name})
endfunction()

# The one unit AUTOMOC adds to a target gathers the moc output no source includes itself, which in a test
# program is most often none; it holds no test, and without the Qt Test header the kit puts first in
# every test unit it costs nothing, where that parse cost seconds per program on a busy machine.
function(tessarine_moc_unit_without_tests name)
  set_source_files_properties(${CMAKE_CURRENT_BINARY_DIR}/${name}_autogen/mocs_compilation.cpp
    PROPERTIES COMPILE_DEFINITIONS TESSARINE_UNIT_WITHOUT_TESTS)
endfunction()

# tessarine_test(<name> SOURCES ... LINK ... [LABELS ...] [DBUS] [X11] [SCREEN WxHxD] [COST seconds])
# DBUS runs the whole executable inside a private session bus.
# X11 runs it inside a private X server with a window manager (tests/support/run-x11), on the xcb
# platform; the label x11 is added. SCREEN sets that server's screen (a small one, say). COST is about how
# long the whole program takes on a quiet machine: ctest starts the costliest first, so on few cores a run
# does not end waiting on one long program started last (a fresh build has no timings of its own yet).
function(tessarine_test name)
  cmake_parse_arguments(ARG "DBUS;X11" "TIMEOUT;SCREEN;COST" "SOURCES;LINK;LABELS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_compile_options(${name} PRIVATE ${TESSARINE_WARNINGS})
  target_link_libraries(${name} PRIVATE tessarine_testkit ${ARG_LINK})
  tessarine_batched(${name})
  tessarine_moc_unit_without_tests(${name})
  if(NOT ARG_LABELS)
    if(ARG_X11)
      set(ARG_LABELS x11)
    else()
      set(ARG_LABELS unit)
    endif()
  elseif(ARG_X11 AND NOT "x11" IN_LIST ARG_LABELS)
    list(APPEND ARG_LABELS x11)
  endif()
  if(NOT ARG_TIMEOUT)
    set(ARG_TIMEOUT 120)
  endif()
  # gtest_discover_tests has no launcher option in CMake 3.25; the crosscompiling emulator is the hook.
  # It reads the property when it is called, so the launcher is set first.
  if(ARG_DBUS)
    set_target_properties(${name} PROPERTIES CROSSCOMPILING_EMULATOR "${PROJECT_SOURCE_DIR}/tests/support/run-dbus")
  endif()
  if(ARG_X11)
    set(x11_launcher "${PROJECT_SOURCE_DIR}/tests/support/run-x11")
    if(ARG_SCREEN)
      set(x11_launcher ${CMAKE_COMMAND} -E env TESSARINE_X11_SCREEN=${ARG_SCREEN} ${x11_launcher})
    endif()
    if(ARG_DBUS)
      list(APPEND x11_launcher ${PROJECT_SOURCE_DIR}/tests/support/run-dbus)
    endif()
    set_target_properties(${name} PROPERTIES CROSSCOMPILING_EMULATOR "${x11_launcher}")
  endif()
  gtest_discover_tests(${name}
    DISCOVERY_MODE PRE_TEST
    DISCOVERY_TIMEOUT 60
    PROPERTIES TIMEOUT ${ARG_TIMEOUT}
    TEST_PREFIX "${name}.")
  # The discovery script splits a list of labels into loose words, which then read as other
  # properties ("dbus;x11" lost x11, so such tests ran unretried outside the x11 phase). The labels are
  # set afterwards instead, by a file CTest reads after the discovery's own, over the tests it listed.
  # Each test on its own, one process per test, is also labelled "case": scripts/test runs a program
  # that way only to name what failed in its run as one process, or when tests are chosen by name.
  set(labels_file "${CMAKE_CURRENT_BINARY_DIR}/${name}_labels.cmake")
  file(WRITE "${labels_file}"
    "foreach(test IN LISTS ${name}_TESTS)\n"
    "  set_tests_properties(\"\${test}\" PROPERTIES LABELS \"${ARG_LABELS};case\")\n"
    "endforeach()\n")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES "${labels_file}")
  # The whole program as one process, as a developer runs it: a test that passes only alone leaves
  # state behind (a bus name, a static, a file) that the next one trips over. Labelled "whole" (plus
  # x11 where it drives an X server); this is how scripts/test runs every program.
  get_target_property(launcher ${name} CROSSCOMPILING_EMULATOR)
  if(NOT launcher)
    set(launcher "")
  endif()
  set(whole_labels whole)
  if(ARG_X11)
    list(APPEND whole_labels x11)
  endif()
  add_test(NAME whole.${name} COMMAND ${launcher} $<TARGET_FILE:${name}>)
  set_tests_properties(whole.${name} PROPERTIES LABELS "${whole_labels}" TIMEOUT 1800)
  if(ARG_COST)
    set_tests_properties(whole.${name} PROPERTIES COST ${ARG_COST})
  endif()
endfunction()

# AUTOMOC hands moc every include folder of its target, the compiler's own among them, and there moc
# read the whole C and C++ library under each Qt header a class includes: most of its time (about a
# second a header, in every build from scratch and every CI run, as moc's work is not cached), for code
# that came out the same without them. Every target that runs moc runs it through cmake/moc.in, which
# leaves those folders out. Called once, after every target exists, so none is missed.
function(tessarine_moc_without_compiler_headers)
  get_target_property(TESSARINE_MOC Qt6::moc LOCATION)
  set(folders ${CMAKE_CXX_IMPLICIT_INCLUDE_DIRECTORIES})
  list(TRANSFORM folders PREPEND "\"")
  list(TRANSFORM folders APPEND "\"")
  list(JOIN folders " " TESSARINE_MOC_SKIPPED_FOLDERS)
  set(moc ${PROJECT_BINARY_DIR}/moc)
  configure_file(${PROJECT_SOURCE_DIR}/cmake/moc.in ${moc} @ONLY
    FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
  set(directories ${PROJECT_SOURCE_DIR})
  while(directories)
    list(POP_FRONT directories directory)
    get_property(children DIRECTORY ${directory} PROPERTY SUBDIRECTORIES)
    list(APPEND directories ${children})
    get_property(targets DIRECTORY ${directory} PROPERTY BUILDSYSTEM_TARGETS)
    foreach(target IN LISTS targets)
      get_target_property(type ${target} TYPE)
      if(NOT type MATCHES "^(INTERFACE_LIBRARY|UTILITY)$")
        get_target_property(automoc ${target} AUTOMOC)
        if(automoc)
          set_target_properties(${target} PROPERTIES AUTOMOC_EXECUTABLE ${moc})
        endif()
      endif()
    endforeach()
  endwhile()
endfunction()
