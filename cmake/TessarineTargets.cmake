# Shared target helpers: one static library per top folder (and per widget folder), and the test
# executables.

set(TESSARINE_WARNINGS -Wall -Wextra
  # A missing return is undefined behaviour, not a style matter.
  -Werror=return-type)

# Headers nearly every file includes. They are precompiled once for all libraries (tessarine_pch) and
# once, with GoogleTest, for all test executables (tessarine_test_pch, in tests/support): a
# precompiled header of this size (about 180 MB) costs a file nearly as much to load as to parse, so
# one per target multiplied the build's time and disk by the number of targets.
set(TESSARINE_QT_PCH
  <QtCore/QObject> <QtCore/QString> <QtCore/QStringList> <QtCore/QVariant> <QtCore/QList>
  <QtCore/QHash> <QtCore/QMap> <QtCore/QByteArray> <QtCore/QDateTime> <QtCore/QTimer>
  <QtCore/QJsonDocument> <QtCore/QJsonObject> <QtCore/QJsonArray> <memory> <optional> <vector>
  <functional> <QtWidgets/QWidget> <QtGui/QPainter>)

# tessarine_precompiled_header(<name> HEADERS ... INCLUDES_FROM <targets> [FLAGS_FROM <targets>]): a
# target that only builds a shared header. It takes the include folders of INCLUDES_FROM but none of
# their definitions: the compiler accepts a precompiled header only where every macro defined when it
# was built is defined the same way, and Qt's targets define a different set for each user. The
# definitions and options of FLAGS_FROM are taken, so every user of the header must share them.
function(tessarine_precompiled_header name)
  cmake_parse_arguments(ARG "" "" "HEADERS;INCLUDES_FROM;FLAGS_FROM" ${ARGN})
  add_library(${name} OBJECT ${PROJECT_SOURCE_DIR}/cmake/PrecompiledHeader.cpp)
  set_target_properties(${name} PROPERTIES AUTOMOC OFF AUTORCC OFF AUTOUIC OFF POSITION_INDEPENDENT_CODE ON)
  foreach(target ${ARG_INCLUDES_FROM})
    target_include_directories(${name} SYSTEM PRIVATE $<TARGET_PROPERTY:${target},INTERFACE_INCLUDE_DIRECTORIES>)
  endforeach()
  foreach(target ${ARG_FLAGS_FROM})
    target_compile_definitions(${name} PRIVATE $<TARGET_PROPERTY:${target},INTERFACE_COMPILE_DEFINITIONS>)
    target_compile_options(${name} PRIVATE $<TARGET_PROPERTY:${target},INTERFACE_COMPILE_OPTIONS>)
  endforeach()
  target_compile_options(${name} PRIVATE ${TESSARINE_WARNINGS})
  target_precompile_headers(${name} PRIVATE ${ARG_HEADERS})
endfunction()

tessarine_precompiled_header(tessarine_pch HEADERS ${TESSARINE_QT_PCH} INCLUDES_FROM Qt6::Widgets)

# tessarine_library(<name> [WIDGETS] SOURCES ... [LINK ...])
function(tessarine_library name)
  cmake_parse_arguments(ARG "WIDGETS" "" "SOURCES;LINK" ${ARGN})
  add_library(${name} STATIC ${ARG_SOURCES})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR}/src)
  target_compile_options(${name} PRIVATE ${TESSARINE_WARNINGS})
  target_link_libraries(${name} PUBLIC ${ARG_LINK})
  # WIDGETS is kept for readers: every library sees Qt Widgets through tessarine_platform, and all
  # share one precompiled header.
  target_precompile_headers(${name} REUSE_FROM tessarine_pch)
endfunction()

# tessarine_test(<name> SOURCES ... LINK ... [LABELS ...] [DBUS] [X11])
# DBUS runs the whole executable inside a private session bus.
# X11 runs it inside a private X server with a window manager (tests/support/run-x11), on the xcb
# platform; the label x11 is added.
function(tessarine_test name)
  cmake_parse_arguments(ARG "DBUS;X11" "TIMEOUT" "SOURCES;LINK;LABELS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_compile_options(${name} PRIVATE ${TESSARINE_WARNINGS})
  target_link_libraries(${name} PRIVATE tessarine_testkit ${ARG_LINK})
  target_precompile_headers(${name} REUSE_FROM tessarine_test_pch)
  # Test files seldom declare Q_OBJECT classes, so the file that gathers their moc output is mostly
  # empty: loading the precompiled header for it would cost more than it saves.
  set_source_files_properties(${CMAKE_CURRENT_BINARY_DIR}/${name}_autogen/mocs_compilation.cpp
    PROPERTIES SKIP_PRECOMPILE_HEADERS ON)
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
    set_target_properties(${name} PROPERTIES CROSSCOMPILING_EMULATOR "dbus-run-session;--")
  endif()
  if(ARG_X11)
    set(x11_launcher "${PROJECT_SOURCE_DIR}/tests/support/run-x11")
    if(ARG_DBUS)
      list(APPEND x11_launcher dbus-run-session --)
    endif()
    set_target_properties(${name} PROPERTIES CROSSCOMPILING_EMULATOR "${x11_launcher}")
  endif()
  # PROPERTIES is a flat name/value list, so several labels travel as one escaped list.
  string(REPLACE ";" "\\;" labels "${ARG_LABELS}")
  gtest_discover_tests(${name}
    DISCOVERY_MODE PRE_TEST
    DISCOVERY_TIMEOUT 60
    PROPERTIES LABELS "${labels}" TIMEOUT ${ARG_TIMEOUT}
    TEST_PREFIX "${name}.")
endfunction()
