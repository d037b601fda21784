# Installing: where a Debian user looks, /usr/bin, /usr/share/man/man1 and
# /usr/share/doc/tildeshow, unless a prefix is given (a build folder made
# before this keeps the prefix it has cached). The man page and the
# changelog are compressed, as Debian's are; the man page names the docs
# where they are installed, and the docs name each other and builtin.txt
# (the source of the built-in tour) as they lie there.
if(CMAKE_INSTALL_PREFIX_INITIALIZED_TO_DEFAULT)
  set(CMAKE_INSTALL_PREFIX /usr CACHE PATH "Where cmake --install puts tildeshow" FORCE)
endif()
include(GNUInstallDirs)
install(TARGETS tildeshow RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
set(MAN_PAGE_GZ ${CMAKE_BINARY_DIR}/tildeshow.1.gz)
set(CHANGELOG_GZ ${CMAKE_BINARY_DIR}/changelog.gz)
add_custom_command(
  OUTPUT ${MAN_PAGE_GZ}
  COMMAND gzip -9nc ${CMAKE_SOURCE_DIR}/docs/tildeshow.1 > ${MAN_PAGE_GZ}
  DEPENDS docs/tildeshow.1
  COMMENT "Compressing the man page")
add_custom_command(
  OUTPUT ${CHANGELOG_GZ}
  COMMAND gzip -9nc ${CMAKE_SOURCE_DIR}/packaging/changelog > ${CHANGELOG_GZ}
  DEPENDS packaging/changelog
  COMMENT "Compressing the changelog")
add_custom_target(compressed_docs ALL DEPENDS ${MAN_PAGE_GZ} ${CHANGELOG_GZ})
install(FILES ${MAN_PAGE_GZ} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
file(GLOB DOC_PAGES CONFIGURE_DEPENDS docs/*.md)
install(FILES README.md ${DOC_PAGES} docs/builtin.txt packaging/copyright ${CHANGELOG_GZ}
  DESTINATION ${CMAKE_INSTALL_DOCDIR})
# What lintian is to accept of the package, each with its reason.
install(FILES packaging/lintian-overrides DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/lintian/overrides
  RENAME tildeshow)

# make package: a .deb of what cmake --install installs. Its Depends are the
# shared libraries the binary links, found by dpkg-shlibdeps (utf8proc is
# linked in from its archive, so it is none of them). md4c is loaded
# with dlopen when Markdown is first made (src/authoring/md4c_library.cpp),
# so the binary does not name it: it is recommended, not depended on, as
# everything but Markdown works without it, and Markdown without it is
# refused with one line naming the library.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME tildeshow)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "make and show self-displaying documents on an 80x25 text screen")
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "A self-displaying document is one DOS executable that carries a text and
its own full-screen viewer, with paging, search, labels, automatic
scrolling and an in-band markup of colours and commands.
.
tildeshow makes them from text and Markdown files, shows them (and any
text) in a terminal through an emulated PC, writes them as a browser page
or as an x86-64 Linux executable, and checks their markup.")
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "tildeshow developers <tildeshow@example.org>")
set(CPACK_DEBIAN_PACKAGE_SECTION text)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "libmd4c0, libmd4c-html0")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_STRIP_FILES ON)
include(CPack)
