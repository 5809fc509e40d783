# What the installed package says of itself besides the pages of its programs: the
# section-5 pages of the files a sysop edits and reads, and the package's documentation
# folder with the README, the changelog and the copyright file.
foreach(page marshlight-srconfig.5 marshlight-dirmast.5 marshlight-uploads.5 marshlight-sortdesk.log.5
             marshlight-notefile.5 marshlight-priv.dat.5)
  marshlight_man_page(${page})
endforeach()

marshlight_compressed(${CMAKE_SOURCE_DIR}/README.md README.md)
install(FILES ${MARSHLIGHT_COMPRESSED} DESTINATION ${CMAKE_INSTALL_DOCDIR})
marshlight_compressed(${CMAKE_SOURCE_DIR}/packaging/changelog changelog)
install(FILES ${MARSHLIGHT_COMPRESSED} DESTINATION ${CMAKE_INSTALL_DOCDIR})
install(FILES ${CMAKE_SOURCE_DIR}/packaging/copyright DESTINATION ${CMAKE_INSTALL_DOCDIR})
