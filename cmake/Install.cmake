# SPDX-License-Identifier: GPL-3.0-or-later
# What "cmake --install" puts where, and the Debian package CPack makes of it.

install(TARGETS huebrook RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
# Language files, help pages and the pictures of the examples, as in the
# build tree beside the executable; the examples themselves are made by the
# build from their text. The icons' resource list is compiled into the
# program, and the program makes its colour collection folder itself, where
# the user may write.
install(DIRECTORY ${CMAKE_SOURCE_DIR}/data/ DESTINATION ${HUEBROOK_INSTALL_DATADIR}
  PATTERN "icons.qrc" EXCLUDE
  PATTERN "Collection" EXCLUDE)
install(FILES ${HUEBROOK_BUILTIN_EXAMPLE_FILES} DESTINATION ${HUEBROOK_INSTALL_DATADIR}/Images)
# Where Debian keeps a package's licence.
install(FILES ${CMAKE_SOURCE_DIR}/LICENSE DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/huebrook RENAME copyright)

install(FILES ${CMAKE_SOURCE_DIR}/packaging/studio.quillfen.Huebrook.desktop
  DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${CMAKE_SOURCE_DIR}/packaging/studio.quillfen.Huebrook.metainfo.xml
  DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
install(DIRECTORY ${CMAKE_SOURCE_DIR}/packaging/icons/hicolor DESTINATION ${CMAKE_INSTALL_DATADIR}/icons)
# The window's own icon where no icon theme has it (a tree installed under a
# prefix the desktop does not search).
install(FILES ${CMAKE_SOURCE_DIR}/packaging/icons/hicolor/scalable/apps/studio.quillfen.Huebrook.svg
  DESTINATION ${HUEBROOK_INSTALL_DATADIR}/icons)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME huebrook)
set(CPACK_PACKAGE_VENDOR "Quillfen Studio")
set(CPACK_PACKAGE_CONTACT "Quillfen Studio")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Colour correction of photographs by reference points and colours")
set(CPACK_PACKAGE_DESCRIPTION "Huebrook corrects the colours of photographs: reference white, black and gray
points picked in the image, reference colours from a colour collection, corrections of single colour
layers, automatic correction, panoramas, printing several images on one sheet and scanning.")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION graphics)
# The libraries the executable links to name the packages it depends on; Qt's
# window system and SVG plugins are loaded at run time and named here. German
# texts in Qt's own dialogs and mailing a picture come from recommendations.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-qpa-plugins, libqt6svg6")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "qt6-translations-l10n, xdg-utils")
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
include(CPack)
