# Qt Test's checks never fail a GoogleTest test, so every unit that links the kit gets NoQtTestChecks.h
# first, which makes each one a build error (tests/layering shows that each is refused).
set(TESSARINE_NO_QT_TEST_CHECKS ${CMAKE_CURRENT_LIST_DIR}/NoQtTestChecks.h CACHE INTERNAL "")
target_sources(tessarine_testkit PRIVATE ${TESSARINE_NO_QT_TEST_CHECKS})
target_compile_options(tessarine_testkit PUBLIC "SHELL:-include \"${TESSARINE_NO_QT_TEST_CHECKS}\"")
