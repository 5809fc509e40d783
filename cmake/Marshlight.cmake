# marshlight_test(NAME SOURCES... [LIBS libs...]): one GoogleTest executable, registered
# with CTest. Tests find the built programs in MARSHLIGHT_BIN_DIR and their fixtures
# in MARSHLIGHT_SOURCE_DIR.
function(marshlight_test name)
  cmake_parse_arguments(T "" "" "LIBS" ${ARGN})
  add_executable(${name} ${T_UNPARSED_ARGUMENTS})
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
  target_link_libraries(${name} PRIVATE ${T_LIBS} test_support GTest::gtest GTest::gtest_main)
  target_compile_definitions(${name} PRIVATE
    MARSHLIGHT_BIN_DIR="${MARSHLIGHT_BIN_DIR}"
    MARSHLIGHT_SOURCE_DIR="${CMAKE_SOURCE_DIR}")
  gtest_discover_tests(${name} TEST_PREFIX "${name}." DISCOVERY_TIMEOUT 30 PROPERTIES TIMEOUT 120)
endfunction()

# marshlight_program(NAME): the program built from every .cpp of the folder that is not
# a test (*_test.cpp) and not under tests/.
function(marshlight_program name)
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  list(FILTER sources EXCLUDE REGEX "_test\\.cpp$")
  add_executable(${name} ${sources})
  target_link_libraries(${name} PRIVATE console)
  install(TARGETS ${name} RUNTIME DESTINATION bin)
endfunction()
