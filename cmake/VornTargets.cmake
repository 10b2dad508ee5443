# vorn_add_test(<name> SOURCES... [LIBS ...])
# One GoogleTest executable; registered three times with ctest, split by suite-name prefix:
#   suites "Net*"  -> label net   (loopback servers)
#   suites "E2e*"  -> label e2e
#   everything else -> label unit
function(vorn_add_test name)
  cmake_parse_arguments(T "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  target_compile_options(${name} PRIVATE ${VORN_WARNINGS})
  target_link_libraries(${name} PRIVATE vorntestsupport ${T_LIBS} GTest::gtest GTest::gmock GTest::gtest_main)
  set(env "VORN_TEST_TMP=${CMAKE_BINARY_DIR}/testtmp;VORN_TEST_LOCPATH=${VORN_TEST_LOCPATH}")
  foreach(label unit net e2e)
    if(label STREQUAL unit)
      set(filter -Net*:E2e*)
    elseif(label STREQUAL net)
      set(filter Net*)
    else()
      set(filter E2e*)
    endif()
    add_test(NAME ${name}.${label} COMMAND ${name} --gtest_filter=${filter})
    set_tests_properties(${name}.${label} PROPERTIES LABELS ${label} ENVIRONMENT "${env}"
      FIXTURES_REQUIRED vorn_test_locale)
  endforeach()
endfunction()

# vorn_add_test_locale()
# The decimal-comma locale the number tests switch to, built into the build folder (named to the
# tests by VORN_TEST_LOCPATH, for glibc's LOCPATH) by a set-up test that every test above requires.
function(vorn_add_test_locale)
  file(MAKE_DIRECTORY ${VORN_TEST_LOCPATH})
  find_program(VORN_LOCALEDEF localedef REQUIRED)
  add_test(NAME test_locale_de_DE
    COMMAND ${VORN_LOCALEDEF} -i de_DE -f UTF-8 ${VORN_TEST_LOCPATH}/de_DE.UTF-8)
  set_tests_properties(test_locale_de_DE PROPERTIES FIXTURES_SETUP vorn_test_locale LABELS "unit;net;e2e")
endfunction()
