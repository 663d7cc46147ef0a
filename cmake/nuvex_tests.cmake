# GoogleTest from Debian's sources, built with whichever toolchain this build uses, and the
# nuvex_add_test() helper: one test program, one CTest entry.
set(NUVEX_GTEST_SRC "/usr/src/googletest" CACHE PATH "GoogleTest sources")
if(NOT EXISTS "${NUVEX_GTEST_SRC}/CMakeLists.txt")
  message(FATAL_ERROR "GoogleTest sources not found in ${NUVEX_GTEST_SRC}; run tools/bootstrap")
endif()
set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
set(BUILD_GMOCK ON CACHE BOOL "" FORCE)
if(NUVEX_WINDOWS)
  set(gtest_disable_pthreads ON CACHE BOOL "" FORCE)
endif()
add_subdirectory(${NUVEX_GTEST_SRC} ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)

# Windows test programs start in their own scratch folder inside the build tree, in the build's
# Wine prefix. tools/test starts the persistent wineserver and Xvfb that they share.
set(NUVEX_WINEPREFIX "${CMAKE_BINARY_DIR}/wineprefix" CACHE PATH "Wine prefix of the tests")
set(NUVEX_TEST_SCRATCH "${CMAKE_BINARY_DIR}/scratch")
# The Wine settings shared with tools/winenv and tools/wine-run (NAME=VALUE lines).
file(STRINGS "${CMAKE_SOURCE_DIR}/tools/wine.env" NUVEX_WINE_ENV REGEX "^[A-Z_]+=")
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${CMAKE_SOURCE_DIR}/tools/wine.env")
file(MAKE_DIRECTORY "${CMAKE_BINARY_DIR}/gtest-results")

# nuvex_add_test(name SOURCES a.cpp b.cpp [LIBS x y] [GUI] [ASSERTLOG] [TIMEOUT s]
#                [RUNNER command arguments])
# ASSERTLOG: the program's assertions are quiet and recorded (tests/support/assertlog.h).
# RUNNER: the test runs "command arguments program" instead of the program itself.
function(nuvex_add_test name)
  cmake_parse_arguments(T "GUI;ASSERTLOG" "TIMEOUT" "SOURCES;LIBS;RUNNER" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  if(T_ASSERTLOG)
    target_link_libraries(${name} PRIVATE nuvex_assertlog)
  endif()
  target_link_libraries(${name} PRIVATE ${T_LIBS} nuvex_testsupport nuvex_fw GTest::gmock
                        GTest::gtest_main)
  if(NUVEX_WINDOWS)
    target_link_options(${name} PRIVATE ${NUVEX_STATIC_LINK})
  endif()
  set(work "${NUVEX_TEST_SCRATCH}/${name}")
  file(MAKE_DIRECTORY "${work}")
  if(T_RUNNER)
    add_test(NAME ${name} COMMAND ${T_RUNNER} $<TARGET_FILE:${name}> WORKING_DIRECTORY "${work}")
  else()
    add_test(NAME ${name} COMMAND ${name} WORKING_DIRECTORY "${work}")
  endif()
  if(NOT T_TIMEOUT)
    set(T_TIMEOUT 300)
  endif()
  # Each program leaves a GoogleTest XML report; tools/test sums them up per program.
  set(report "${CMAKE_BINARY_DIR}/gtest-results/${name}.xml")
  if(NUVEX_WINDOWS)
    # Under Wine the Unix root is drive Z:.
    string(REPLACE "/" "\\" report "Z:${report}")
  endif()
  set(env "NUVEX_TEST_SOURCE=${CMAKE_SOURCE_DIR}" "NUVEX_TEST_BINARY=${CMAKE_BINARY_DIR}"
          "GTEST_OUTPUT=xml:${report}")
  if(NUVEX_WINDOWS)
    list(APPEND env "WINEPREFIX=${NUVEX_WINEPREFIX}" ${NUVEX_WINE_ENV})
  endif()
  set_tests_properties(${name} PROPERTIES TIMEOUT ${T_TIMEOUT} ENVIRONMENT "${env}")
  if(T_GUI)
    # Programs that show windows share one display: they run one at a time, so that focus,
    # the active window and the owner of a message box are their own.
    set_property(TEST ${name} APPEND PROPERTY LABELS gui)
    set_property(TEST ${name} PROPERTY RESOURCE_LOCK nuvex_display)
  endif()
endfunction()
