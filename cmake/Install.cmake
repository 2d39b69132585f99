# What `cmake --install build --prefix P` puts under P:
#
#   bin/brisoka-level-ed               the launcher (prepares the designer's folder)
#   bin/bkmtool                        the command-line tool
#   lib/brisoka-level-ed/mapeditor     the editor itself
#   lib/brisoka-level-ed/jovdialogs    its file dialogs and message boxes (GTK)
#   share/brisoka-level-ed/            the bundled tileset, background and example map
#   share/applications/, share/mime/packages/, share/icons/hicolor/, share/man/man1/, share/doc/
#
# Nothing in it names P: the launcher finds the rest relative to itself, so
# the tree works wherever it is copied or unpacked.

set(BRISOKA_PACKAGE brisoka-level-ed)
# The editor is not for the PATH; Debian keeps such programs in lib/<package>.
set(BRISOKA_LIBEXEC_DIR lib/${BRISOKA_PACKAGE})
set(BRISOKA_DATA_DIR share/${BRISOKA_PACKAGE})
set(BRISOKA_LINUX_DIR ${PROJECT_SOURCE_DIR}/packaging/linux)

if(TARGET mapeditor)
  install(TARGETS mapeditor RUNTIME DESTINATION ${BRISOKA_LIBEXEC_DIR})
endif()
# The SDL backend looks for it beside the editor.
if(TARGET jovdialogs)
  install(TARGETS jovdialogs RUNTIME DESTINATION ${BRISOKA_LIBEXEC_DIR})
endif()
if(TARGET bkmtool)
  install(TARGETS bkmtool RUNTIME DESTINATION bin)
endif()
install(PROGRAMS ${PROJECT_SOURCE_DIR}/editor/brisoka-level-ed DESTINATION bin)

install(FILES ${PROJECT_SOURCE_DIR}/assets/tiles/worldtile.png DESTINATION ${BRISOKA_DATA_DIR}/tiles)
install(FILES ${PROJECT_SOURCE_DIR}/assets/images/UIBackground.bmp DESTINATION ${BRISOKA_DATA_DIR}/images)
install(FILES ${PROJECT_SOURCE_DIR}/assets/maps/example.bkm DESTINATION ${BRISOKA_DATA_DIR}/maps)

install(FILES ${BRISOKA_LINUX_DIR}/${BRISOKA_PACKAGE}.desktop DESTINATION share/applications)
# The map file type (application/x-brisoka-map), which the menu entry opens.
install(FILES ${BRISOKA_LINUX_DIR}/${BRISOKA_PACKAGE}.xml DESTINATION share/mime/packages)
if(TARGET bkmtool)
  configure_file(${BRISOKA_LINUX_DIR}/bkmtool.1.in ${CMAKE_BINARY_DIR}/packaging/bkmtool.1 @ONLY)
  install(FILES ${CMAKE_BINARY_DIR}/packaging/bkmtool.1 DESTINATION share/man/man1)
endif()
# The editor's page gets its key list at build time (tools/CMakeLists.txt).
install(FILES ${BRISOKA_MANUAL_PAGE} DESTINATION share/man/man1)
install(FILES ${BRISOKA_LINUX_DIR}/copyright DESTINATION share/doc/${BRISOKA_PACKAGE})

# The icon is drawn by the asset tool at build time (it needs to run here,
# so a cross build leaves it out).
if(NOT CMAKE_CROSSCOMPILING)
  set(icons "")
  foreach(size 48 256)
    set(icon ${CMAKE_BINARY_DIR}/icons/${size}x${size}/${BRISOKA_PACKAGE}.png)
    add_custom_command(OUTPUT ${icon}
      COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/icons/${size}x${size}
      COMMAND make_assets --icon ${size} ${icon}
      DEPENDS make_assets
      COMMENT "Drawing the ${size}x${size} icon")
    install(FILES ${icon} DESTINATION share/icons/hicolor/${size}x${size}/apps)
    list(APPEND icons ${icon})
  endforeach()
  add_custom_target(icons ALL DEPENDS ${icons})
endif()

# In the Debian package (CPack sets BRISOKA_DEBIAN_LAYOUT) the manual pages
# and the changelog are compressed as Debian ships them; a plain install
# keeps the pages as they are. Packaging.cmake writes the changelog.
install(CODE "set(BRISOKA_CHANGELOG \"${CMAKE_BINARY_DIR}/packaging/changelog\")
set(BRISOKA_PACKAGE ${BRISOKA_PACKAGE})")
install(SCRIPT ${CMAKE_CURRENT_LIST_DIR}/DebianLayout.cmake)
