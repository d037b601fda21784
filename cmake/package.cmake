# Installing: where a Debian user looks, /usr/bin, /usr/share/man/man1 and
# /usr/share/doc/tildeshow, unless a prefix is given (a build folder made
# before this keeps the prefix it has cached). The man page is compressed,
# as Debian's are; it names the docs where they are installed.
if(CMAKE_INSTALL_PREFIX_INITIALIZED_TO_DEFAULT)
  set(CMAKE_INSTALL_PREFIX /usr CACHE PATH "Where cmake --install puts tildeshow" FORCE)
endif()
include(GNUInstallDirs)
install(TARGETS tildeshow RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
set(MAN_PAGE_GZ ${CMAKE_BINARY_DIR}/tildeshow.1.gz)
add_custom_command(
  OUTPUT ${MAN_PAGE_GZ}
  COMMAND gzip -9nc ${CMAKE_SOURCE_DIR}/docs/tildeshow.1 > ${MAN_PAGE_GZ}
  DEPENDS docs/tildeshow.1
  COMMENT "Compressing the man page")
add_custom_target(man_page ALL DEPENDS ${MAN_PAGE_GZ})
install(FILES ${MAN_PAGE_GZ} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
file(GLOB DOC_PAGES CONFIGURE_DEPENDS docs/*.md)
install(FILES README.md ${DOC_PAGES} DESTINATION ${CMAKE_INSTALL_DOCDIR})

# make package: a .deb of what cmake --install installs, its dependencies
# found by dpkg-shlibdeps from the libraries the binary links.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME tildeshow)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "make and show self-displaying documents on an 80x25 text screen")
set(CPACK_PACKAGE_DESCRIPTION
  "A self-displaying document is one DOS executable that carries a text and its own full-screen viewer. tildeshow makes them from a text file, shows them (and any text) in a terminal through an emulated PC, and checks their markup.")
set(CPACK_PACKAGE_CONTACT "tildeshow developers <tildeshow@localhost>")
set(CPACK_DEBIAN_PACKAGE_SECTION text)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# md4c is loaded when Markdown is first rendered (src/authoring/md4c_library.cpp),
# so the binary does not name it and dpkg-shlibdeps cannot find it.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "libmd4c0, libmd4c-html0")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_STRIP_FILES ON)
include(CPack)
