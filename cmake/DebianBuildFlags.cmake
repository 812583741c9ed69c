# A package build compiles and links with the flags Debian's own builds take from dpkg-buildflags
# (stack protector, _FORTIFY_SOURCE, format checks, RELRO and immediate binding):
# -DTESSARINE_DEBIAN_BUILD_FLAGS=ON. DEB_BUILD_MAINT_OPTIONS in the environment chooses as it does for
# any Debian build; without it every hardening feature is on. Included before any target is defined,
# so each one gets them.
option(TESSARINE_DEBIAN_BUILD_FLAGS "Compile and link with the flags dpkg-buildflags gives (hardening)" OFF)
if(NOT TESSARINE_DEBIAN_BUILD_FLAGS)
  return()
endif()

find_program(TESSARINE_DPKG_BUILDFLAGS dpkg-buildflags REQUIRED)
if(DEFINED ENV{DEB_BUILD_MAINT_OPTIONS})
  set(maintainer_options "$ENV{DEB_BUILD_MAINT_OPTIONS}")
else()
  set(maintainer_options "hardening=+all")
endif()
foreach(kind CPPFLAGS CFLAGS CXXFLAGS LDFLAGS)
  # Run from the source folder: the flags map its path out of the debug information.
  execute_process(
    COMMAND ${CMAKE_COMMAND} -E env "DEB_BUILD_MAINT_OPTIONS=${maintainer_options}"
            ${TESSARINE_DPKG_BUILDFLAGS} --get ${kind}
    WORKING_DIRECTORY ${PROJECT_SOURCE_DIR}
    OUTPUT_VARIABLE debian_${kind}
    OUTPUT_STRIP_TRAILING_WHITESPACE
    COMMAND_ERROR_IS_FATAL ANY)
endforeach()
# CMake has no variable for the preprocessor's flags; they go with each compiler's.
string(APPEND CMAKE_C_FLAGS " ${debian_CPPFLAGS} ${debian_CFLAGS}")
string(APPEND CMAKE_CXX_FLAGS " ${debian_CPPFLAGS} ${debian_CXXFLAGS}")
foreach(kind EXE SHARED MODULE)
  string(APPEND CMAKE_${kind}_LINKER_FLAGS " ${debian_LDFLAGS}")
endforeach()
message(STATUS "Debian build flags (${maintainer_options}): ${debian_CPPFLAGS} ${debian_CXXFLAGS} / ${debian_LDFLAGS}")
