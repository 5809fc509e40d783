# make deb: one Debian package of the installed tree (programs, links, man pages, pkzip
# in the package's libexec folder, the documentation folder), its library dependencies
# found by dpkg-shlibdeps.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME marshlight)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "sysop utilities of a multi-node Marshlight BBS")
# The extended description, in lines short enough for the package tools.
set(CPACK_PACKAGE_DESCRIPTION "The console programs that the sysop of a Marshlight BBS runs
between calls: SORTDESK, the upload sorter; QUILLPAD and RECFORGE, the note
file editor and builder; move, the file mover; ARCNOTES, which gives every
ZIP archive of a folder the same comment through the package's own pkzip;
and XFERTRIM, the transfer data packer. They draw the PC's 80 x 25 text
screen on the terminal and map DOS drives and names onto the host.")
set(CPACK_PACKAGE_CONTACT "Marshlight sysops <sysop@marshlight.invalid>")
set(CPACK_PACKAGING_INSTALL_PREFIX ${CMAKE_INSTALL_PREFIX})
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
find_program(MARSHLIGHT_DPKG_SHLIBDEPS dpkg-shlibdeps)
if(MARSHLIGHT_DPKG_SHLIBDEPS)
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
else()
  set(CPACK_DEBIAN_PACKAGE_DEPENDS "libstdc++6, libc6, libtinfo6")
endif()
# Without dpkg-shlibdeps, the package that holds the libzip SORTDESK was built against is
# named here.
find_program(MARSHLIGHT_DPKG dpkg)
if(NOT MARSHLIGHT_DPKG_SHLIBDEPS AND MARSHLIGHT_DPKG AND MARSHLIGHT_LIBZIP_FILE)
  file(REAL_PATH ${MARSHLIGHT_LIBZIP_FILE} libzip_runtime)
  execute_process(COMMAND ${MARSHLIGHT_DPKG} -S ${libzip_runtime} OUTPUT_VARIABLE libzip_owner ERROR_QUIET)
  if(libzip_owner MATCHES "^([^:, ]+)")
    if(CPACK_DEBIAN_PACKAGE_DEPENDS)
      set(CPACK_DEBIAN_PACKAGE_DEPENDS "${CPACK_DEBIAN_PACKAGE_DEPENDS}, ${CMAKE_MATCH_1}")
    else()
      set(CPACK_DEBIAN_PACKAGE_DEPENDS "${CMAKE_MATCH_1}")
    endif()
  endif()
endif()
set(CPACK_PACKAGE_DIRECTORY ${CMAKE_BINARY_DIR}/package)
include(CPack)
