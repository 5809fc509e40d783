# The project's kinds of targets: programs, the tests of a folder, the links, man pages
# and install places that go with a program, and the compressed documentation.

include(GNUInstallDirs)
# The documentation folder is named after the package, in lower case (GNUInstallDirs takes
# the project's name, Marshlight), unless CMAKE_INSTALL_DOCDIR is given.
if("$CACHE{CMAKE_INSTALL_DOCDIR}" STREQUAL "")
  set(CMAKE_INSTALL_DOCDIR ${CMAKE_INSTALL_DATAROOTDIR}/doc/marshlight)
  GNUInstallDirs_get_absolute_install_dir(CMAKE_INSTALL_FULL_DOCDIR CMAKE_INSTALL_DOCDIR DOCDIR)
endif()
set(MARSHLIGHT_LIBEXEC_DIR ${CMAKE_INSTALL_LIBEXECDIR}/marshlight)

# Installed documentation is compressed as Debian has it: gzip -9n, without the file's
# name and time, so every build gives the same bytes.
find_program(MARSHLIGHT_GZIP gzip REQUIRED)

# marshlight_compressed(SOURCE NAME [FILLED]): NAME.gz in the build tree's doc folder,
# made from SOURCE, with @MARSHLIGHT_DOC_DIR@ and @MARSHLIGHT_PROGRAM_DIR@ filled in when
# FILLED is given; its full path in MARSHLIGHT_COMPRESSED. Built with the programs.
function(marshlight_compressed source name)
  cmake_parse_arguments(C "FILLED" "" "" ${ARGN})
  set(plain ${CMAKE_BINARY_DIR}/doc/${name})
  if(C_FILLED)
    configure_file(${source} ${plain} @ONLY)
  else()
    configure_file(${source} ${plain} COPYONLY)
  endif()
  get_filename_component(folder ${plain} DIRECTORY)
  get_filename_component(file ${plain} NAME)
  add_custom_command(OUTPUT ${plain}.gz
                     COMMAND ${MARSHLIGHT_GZIP} -9nkf ${file}
                     WORKING_DIRECTORY ${folder} DEPENDS ${plain} VERBATIM)
  string(MAKE_C_IDENTIFIER "doc_${name}" target)
  add_custom_target(${target} ALL DEPENDS ${plain}.gz)
  set(MARSHLIGHT_COMPRESSED ${plain}.gz PARENT_SCOPE)
endfunction()

# Filled into the man pages: where the package's own files are installed.
set(MARSHLIGHT_DOC_DIR ${CMAKE_INSTALL_FULL_DOCDIR})
set(MARSHLIGHT_PROGRAM_DIR ${CMAKE_INSTALL_FULL_LIBEXECDIR}/marshlight)

# marshlight_man_page(PAGE [LINKS names...]): docs/man/PAGE (NAME.SECTION) compressed into
# MANDIR/manSECTION, with a link NAME.SECTION.gz to it for each of LINKS.
function(marshlight_man_page page)
  cmake_parse_arguments(M "" "" "LINKS" ${ARGN})
  string(REGEX REPLACE "^.*\\." "" section ${page})
  marshlight_compressed(${CMAKE_SOURCE_DIR}/docs/man/${page} man${section}/${page} FILLED)
  install(FILES ${MARSHLIGHT_COMPRESSED} DESTINATION ${CMAKE_INSTALL_MANDIR}/man${section})
  foreach(name ${M_LINKS})
    set(link ${CMAKE_BINARY_DIR}/doc/links/${name}.${section}.gz)
    file(MAKE_DIRECTORY ${CMAKE_BINARY_DIR}/doc/links)
    file(CREATE_LINK ${page}.gz ${link} SYMBOLIC)
    install(FILES ${link} DESTINATION ${CMAKE_INSTALL_MANDIR}/man${section})
  endforeach()
endfunction()

# marshlight_program(NAME [SOURCES files...] [LIBS libs...] [LIBEXEC]): the program built
# from SOURCES, or from every .cpp of the folder that is not a test (*_test.cpp), linked
# with the console library and LIBS. Installed stripped-ready into bin (into the package's
# own libexec folder with LIBEXEC, off the PATH), with its man page docs/man/NAME.1 and,
# for a name in capitals, a lower-case link beside it and beside its page.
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
  set(page_links "")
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
      set(page_links ${lower})
    endif()
  endif()
  marshlight_man_page(${page} LINKS ${page_links})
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
