# GoogleTest comes from Debian's source package; nothing is downloaded at build time.
include(GoogleTest)

set(PELORIN_GTEST_SOURCE_DIR "/usr/src/googletest" CACHE PATH "GoogleTest sources")
set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
set(gtest_force_shared_crt ON CACHE BOOL "" FORCE)
add_subdirectory(${PELORIN_GTEST_SOURCE_DIR} ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)

# Test code is compiled to build quickly, not to run fast: at -O2 -g the test sources took four
# times as long, and the test bodies are glue around the code under test. Line tables are all a
# failing test's backtrace needs. The programs under test keep their flags, so the windows build
# still shares its compiler cache with windows-release.
set(PELORIN_TEST_COMPILE_OPTIONS "$<$<CONFIG:RelWithDebInfo>:-O0;-g1>")

foreach(gtarget gtest gtest_main gmock gmock_main)
  target_compile_options(${gtarget} PRIVATE "${PELORIN_TEST_COMPILE_OPTIONS}")
  if(PELORIN_SANITIZE)
    target_compile_options(${gtarget} PRIVATE -fsanitize=address,undefined -fno-omit-frame-pointer)
  endif()
endforeach()

# pelorin_add_test(<name> LABEL <subsystem> SOURCES ... [LIBS ...] [GUI])
# One executable; every GoogleTest case becomes a CTest test labelled with its subsystem.
function(pelorin_add_test name)
  cmake_parse_arguments(ARG "NO_MAIN;GUI" "LABEL" "SOURCES;LIBS" ${ARGN})
  if(NOT ARG_LABEL)
    message(FATAL_ERROR "pelorin_add_test(${name}): LABEL is required")
  endif()
  add_executable(${name} ${ARG_SOURCES})
  pelorin_target_defaults(${name})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} GTest::gmock)
  if(NOT ARG_NO_MAIN)
    target_link_libraries(${name} PRIVATE GTest::gtest_main)
  endif()
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/tests)
  target_precompile_headers(${name} REUSE_FROM pelorin_test_headers)
  # The Windows test programs keep their symbols but not the libraries' debug information: it
  # made a quarter of each link, and a test's backtrace under Wine names functions either way.
  if(WIN32)
    target_link_options(${name} PRIVATE -Wl,--strip-debug)
  endif()
  # GUI: tests whose windows take the foreground (and with it the keyboard focus) from each
  # other run one at a time; the others still run beside them.
  set(gui_properties)
  if(ARG_GUI)
    set(gui_properties RESOURCE_LOCK pelorin_desktop)
  endif()
  # Discovery runs at test time, so building never needs Wine.
  gtest_discover_tests(${name}
    DISCOVERY_MODE PRE_TEST
    DISCOVERY_TIMEOUT 120
    PROPERTIES LABELS ${ARG_LABEL} TIMEOUT 120 ${gui_properties})
endfunction()
