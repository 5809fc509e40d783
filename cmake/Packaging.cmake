# make deb: one Debian package of the installed tree (programs, links, man pages, pkzip
# in the package's libexec folder), its library dependencies found by dpkg-shlibdeps.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME marshlight)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Marshlight BBS sysop utilities: upload sorter, note editor and builder, file mover, ZIP comments, transfer data packer")
set(CPACK_PACKAGE_CONTACT "Marshlight sysops <sysop@marshlight.invalid>")
set(CPACK_PACKAGE_INSTALL_DIRECTORY marshlight)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_PACKAGE_DIRECTORY ${CMAKE_BINARY_DIR}/package)
include(CPack)
