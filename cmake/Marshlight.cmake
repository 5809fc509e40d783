# The project's three kinds of targets: programs, the tests of a folder, and the links,
# man pages and install places that go with a program.

include(GNUInstallDirs)
set(MARSHLIGHT_LIBEXEC_DIR ${CMAKE_INSTALL_LIBEXECDIR}/marshlight)

# marshlight_program(NAME [SOURCES files...] [LIBS libs...] [LIBEXEC]): the program built
# from SOURCES, or from every .cpp of the folder that is not a test (*_test.cpp), linked
# with the console library and LIBS. Installed stripped-ready into bin (into the package's
# own libexec folder with LIBEXEC, off the PATH), with its man page docs/man/NAME.1 and,
# for a name in capitals, a lower-case link beside it.
function(marshlight_program name)
  cmake_parse_arguments(P "LIBEXEC" "" "SOURCES;LIBS" ${ARGN})
  if(P_SOURCES)
    set(sources ${P_SOURCES})
  else()
    file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
    list(FILTER sources EXCLUDE REGEX "_test\\.cpp$")
  endif()
  add_executable(${name} ${sources})
  target_link_libraries(${name} PRIVATE ${P_LIBS} console)
  if(P_LIBEXEC)
    install(TARGETS ${name} RUNTIME DESTINATION ${MARSHLIGHT_LIBEXEC_DIR})
    set(page marshlight-${name}.1)
  else()
    install(TARGETS ${name} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
    set(page ${name}.1)
    string(TOLOWER ${name} lower)
    if(NOT lower STREQUAL name)
      set(link ${CMAKE_BINARY_DIR}/links/${lower})
      file(MAKE_DIRECTORY ${CMAKE_BINARY_DIR}/links)
      file(CREATE_LINK ${name} ${link} SYMBOLIC)
      install(FILES ${link} DESTINATION ${CMAKE_INSTALL_BINDIR})
    endif()
  endif()
  install(FILES ${CMAKE_SOURCE_DIR}/docs/man/${page} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
endfunction()

# marshlight_tests(PREFIX [DIR folder] [LIBS libs...] [INCLUDES folders...]
#                  [DEPENDS targets...]): one GoogleTest executable PREFIX_<file> per
# *_test.cpp in DIR (the folder's tests/ unless given), registered with CTest. Tests find
# the built programs in MARSHLIGHT_BIN_DIR and their fixtures in MARSHLIGHT_SOURCE_DIR.
# Nothing is built without BUILD_TESTING.
#
# Test code is compiled without optimisation and with line tables only: the tests run the
# optimised programs and library, and the suite builds in half the time.
set(MARSHLIGHT_TEST_COMPILE_OPTIONS -O0 -g1)

# GoogleTest's header, precompiled once for every test executable.
function(marshlight_test_header)
  if(NOT BUILD_TESTING OR TARGET marshlight_test_header)
    return()
  endif()
  file(WRITE ${CMAKE_BINARY_DIR}/marshlight_test_header.cpp "")
  add_library(marshlight_test_header OBJECT ${CMAKE_BINARY_DIR}/marshlight_test_header.cpp)
  target_link_libraries(marshlight_test_header PRIVATE GTest::gtest)
  target_compile_options(marshlight_test_header PRIVATE ${MARSHLIGHT_TEST_COMPILE_OPTIONS})
  target_compile_definitions(marshlight_test_header PRIVATE
    MARSHLIGHT_BIN_DIR="${MARSHLIGHT_BIN_DIR}"
    MARSHLIGHT_SOURCE_DIR="${CMAKE_SOURCE_DIR}")
  target_precompile_headers(marshlight_test_header PRIVATE <gtest/gtest.h> <string> <vector>)
endfunction()

function(marshlight_tests prefix)
  if(NOT BUILD_TESTING)
    return()
  endif()
  cmake_parse_arguments(T "" "DIR" "LIBS;INCLUDES;DEPENDS" ${ARGN})
  if(NOT T_DIR)
    set(T_DIR ${CMAKE_CURRENT_SOURCE_DIR}/tests)
  endif()
  marshlight_test_header()
  file(GLOB test_sources CONFIGURE_DEPENDS ${T_DIR}/*_test.cpp)
  foreach(test_source ${test_sources})
    get_filename_component(test_file ${test_source} NAME_WE)
    set(name ${prefix}_${test_file})
    add_executable(${name} ${test_source})
    set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
    target_link_libraries(${name} PRIVATE ${T_LIBS} test_support GTest::gtest GTest::gtest_main)
    target_include_directories(${name} PRIVATE ${T_INCLUDES})
    target_compile_options(${name} PRIVATE ${MARSHLIGHT_TEST_COMPILE_OPTIONS})
    target_precompile_headers(${name} REUSE_FROM marshlight_test_header)
    target_compile_definitions(${name} PRIVATE
      MARSHLIGHT_BIN_DIR="${MARSHLIGHT_BIN_DIR}"
      MARSHLIGHT_SOURCE_DIR="${CMAKE_SOURCE_DIR}")
    if(T_DEPENDS)
      add_dependencies(${name} ${T_DEPENDS})
    endif()
    gtest_discover_tests(${name} TEST_PREFIX "${name}." DISCOVERY_TIMEOUT 30 PROPERTIES TIMEOUT 120)
  endforeach()
endfunction()
