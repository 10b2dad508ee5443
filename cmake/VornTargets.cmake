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

# vorn_add_folder(<target> <vornengine|vornsys> [RECURSE])
# The current folder as an object library built into one of the two shared libraries. Its sources
# are globbed, so a new file joins without a list to edit. Its headers are reached only through an
# include root of its own (see vorn_folder_includes), so a folder sees itself and the folders it
# links with target_link_libraries, and an include of any other folder is not found.
function(vorn_add_folder target library)
  cmake_parse_arguments(F "RECURSE" "" "" ${ARGN})
  if(F_RECURSE)
    file(GLOB_RECURSE srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  else()
    file(GLOB srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  endif()
  add_library(${target} OBJECT ${srcs})
  vorn_folder_includes(${target} PUBLIC)
  target_compile_options(${target} PRIVATE ${VORN_WARNINGS})
  if(library STREQUAL vornengine)
    target_compile_definitions(${target} PRIVATE VORN_BUILDING_ENGINE=1)
  elseif(library STREQUAL vornsys)
    target_compile_definitions(${target} PRIVATE VORN_BUILDING_SYS=1)
  else()
    message(FATAL_ERROR "vorn_add_folder(${target}): ${library} is neither vornengine nor vornsys")
  endif()
  target_link_libraries(${library} PRIVATE ${target})
  # Before the folder compiles, every include of its headers and sources is checked against what
  # it links, with a message that names the rule.
  file(RELATIVE_PATH folder ${CMAKE_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR})
  file(GLOB_RECURSE checked CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.h ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  set(stamp ${CMAKE_CURRENT_BINARY_DIR}/${target}.floors)
  set(script ${CMAKE_SOURCE_DIR}/cmake/VornFloorCheck.cmake)
  add_custom_command(OUTPUT ${stamp}
    COMMAND ${CMAKE_COMMAND} -DFOLDER=${folder} -DSOURCE_DIR=${CMAKE_SOURCE_DIR}
            -DFLOORS_DIR=${CMAKE_BINARY_DIR}/floors "-DROOTS=$<TARGET_PROPERTY:${target},INCLUDE_DIRECTORIES>"
            -DSTAMP=${stamp} -P ${script}
    DEPENDS ${checked} ${script}
    COMMENT "Checking that the includes of ${folder} stay on its floors"
    VERBATIM)
  add_custom_target(${target}_floors DEPENDS ${stamp})
  add_dependencies(${target} ${target}_floors)
  if(VORN_BUILD_FUZZ)
    # clang 14 cannot emit coroutine frames under UBSan with coverage ("Cannot represent a difference
    # across sections"); those files keep AddressSanitizer only.
    foreach(src ${srcs})
      file(READ ${src} src_text)
      if(src_text MATCHES "co_await|co_return|co_yield")
        set_source_files_properties(${src} PROPERTIES COMPILE_OPTIONS -fno-sanitize=undefined)
      endif()
    endforeach()
  endif()
endfunction()

# vorn_folder_includes(<target> <PUBLIC|PRIVATE|INTERFACE>)
# Includes are written from the source root ("engine/core/Log.h"), so the root itself would show
# every folder. Each folder gets a root of its own in the build tree instead, holding a link to
# the folder alone: floors/<target>/engine/core -> <source>/engine/core.
function(vorn_folder_includes target scope)
  file(RELATIVE_PATH folder ${CMAKE_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR})
  set(root ${CMAKE_BINARY_DIR}/floors/${target})
  get_filename_component(parent ${root}/${folder} DIRECTORY)
  file(MAKE_DIRECTORY ${parent})
  file(CREATE_LINK ${CMAKE_CURRENT_SOURCE_DIR} ${root}/${folder} SYMBOLIC)
  target_include_directories(${target} ${scope} ${root})
endfunction()

# vorn_use_folders(<target> <PUBLIC|PRIVATE> <folder target>...)
# The headers of folders inside the shared libraries, for a program or library that links those
# libraries: linking an object library itself would build its objects in a second time.
function(vorn_use_folders target scope)
  foreach(folder ${ARGN})
    target_include_directories(${target} ${scope} $<TARGET_PROPERTY:${folder},INTERFACE_INCLUDE_DIRECTORIES>)
  endforeach()
endfunction()

# vorn_test_runs_program(<tests> <program> <definition>)
# A test executable that runs a built program as a child process: the program's path reaches the
# tests as the compile definition <definition>, and the program is built before them. The test
# targets are made after the programs' folders, so the wiring waits until the top-level directory
# is done.
function(vorn_test_runs_program tests program definition)
  cmake_language(EVAL CODE
    "cmake_language(DEFER DIRECTORY [[${CMAKE_SOURCE_DIR}]] CALL _vorn_test_runs_program [[${tests}]] [[${program}]] [[${definition}]])")
endfunction()
function(_vorn_test_runs_program tests program definition)
  if(TARGET ${tests})
    target_compile_definitions(${tests} PRIVATE ${definition}="$<TARGET_FILE:${program}>")
    add_dependencies(${tests} ${program})
  endif()
endfunction()
