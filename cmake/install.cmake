# `cmake --install build --prefix P` lays the program out so that it runs from
# P/bin: the program folder lookup finds the plug-in and the shared files from
# there. `cpack -G DEB` in the build folder makes a Debian package of it.
set(KX_APP_ID com.example.kestrix.DvdToZune)

install(TARGETS kestrix kestrix-cli RUNTIME DESTINATION bin)
install(TARGETS dvddec LIBRARY DESTINATION ${KX_INSTALL_PLUGIN_DIR})
# The plug-in runs its IFO check helper from its own folder.
install(TARGETS ifo-check RUNTIME DESTINATION ${KX_INSTALL_PLUGIN_DIR})
install(DIRECTORY data/skin DESTINATION ${KX_INSTALL_DATA_DIR})
install(FILES data/kestrixzuneformat.ini data/kestrixzudeduzirevezuzidi.ini DESTINATION ${KX_INSTALL_DATA_DIR}/data)
# The offline manual that Help and F1 open.
install(DIRECTORY data/manual DESTINATION ${KX_INSTALL_DATA_DIR}/data)
# The program's page, opened by Website.
install(FILES README.md DESTINATION ${KX_INSTALL_DATA_DIR}/data)

install(FILES data/desktop/${KX_APP_ID}.desktop DESTINATION share/applications)
install(FILES data/desktop/${KX_APP_ID}.metainfo.xml DESTINATION share/metainfo)
install(FILES data/icons/${KX_APP_ID}.svg DESTINATION share/icons/hicolor/scalable/apps)
install(FILES data/icons/${KX_APP_ID}.png DESTINATION share/icons/hicolor/256x256/apps)
# The window's own icon where no icon theme holds it (an install outside /usr).
install(FILES data/icons/${KX_APP_ID}.png DESTINATION ${KX_INSTALL_DATA_DIR}/data/icons)
install(FILES data/man/kestrix-cli.1 DESTINATION share/man/man1)

set(CPACK_PACKAGE_NAME kestrix)
set(CPACK_PACKAGE_VENDOR Kestrix)
set(CPACK_PACKAGE_CONTACT "Kestrix <support@kestrix.example.com>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Converts the titles of a video DVD into files for portable players")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_PACKAGE_SECTION video)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_STRIP_FILES ON)
# The libraries' packages come from the binaries' own links; the fonts are
# what the windows and text watermarks draw with, the English model what
# subtitles are read as text with.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "fonts-dejavu-core, tesseract-ocr-eng")
include(CPack)
