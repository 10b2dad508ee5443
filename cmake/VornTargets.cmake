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
  set(env "VORN_TEST_TMP=${CMAKE_BINARY_DIR}/testtmp")
  add_test(NAME ${name}.unit COMMAND ${name} --gtest_filter=-Net*:E2e*)
  set_tests_properties(${name}.unit PROPERTIES LABELS unit ENVIRONMENT "${env}")
  add_test(NAME ${name}.net COMMAND ${name} --gtest_filter=Net*)
  set_tests_properties(${name}.net PROPERTIES LABELS net ENVIRONMENT "${env}")
  add_test(NAME ${name}.e2e COMMAND ${name} --gtest_filter=E2e*)
  set_tests_properties(${name}.e2e PROPERTIES LABELS e2e ENVIRONMENT "${env}")
endfunction()
