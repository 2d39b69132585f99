# The Debian package (CPack's DEB generator), made by ./package-linux.sh:
# dist/brisoka-level-ed_<version>_amd64.deb installing under /usr.
# Depends is worked out by dpkg-shlibdeps from the programs' libraries.

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME ${BRISOKA_PACKAGE})
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "Brisoka Level Ed developers")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "tile-map level editor with a command-line map tool")
set(CPACK_PACKAGE_DESCRIPTION
  "Brisoka Level Ed edits the tile maps of a small game: one map of 64 x 81 cells,
each showing a 32 x 32 tile of a tileset picture, painted with the mouse and
saved as .bkm map files or exported as text.
.
The package also holds bkmtool, which prints, exports and renders maps and
converts them to and from Tiled's TMX, JSON and CSV formats without a display.")
set(BRISOKA_MAINTAINER "Brisoka Level Ed maintainers <maintainers@brisoka-level-ed.example.org>"
  CACHE STRING "Maintainer field of the Debian package")
set(CPACK_PACKAGE_CONTACT "${BRISOKA_MAINTAINER}")
configure_file(${BRISOKA_LINUX_DIR}/changelog.in ${CMAKE_BINARY_DIR}/packaging/changelog @ONLY)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_OUTPUT_FILE_PREFIX ${PROJECT_SOURCE_DIR}/dist)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION graphics)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Directories 0755 whatever the builder's umask (files get 0644 or 0755
# from their install rules).
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
  OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
# Debian's layout for the package's own install only (see Install.cmake).
set(CPACK_CUSTOM_INSTALL_VARIABLES BRISOKA_DEBIAN_LAYOUT=ON)

include(CPack)
