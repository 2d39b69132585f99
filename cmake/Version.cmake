# brisoka_version: an interface library giving "brisoka_version.h" with the
# project's version as a string and as numbers (for version resources too).
configure_file(${CMAKE_CURRENT_LIST_DIR}/version.h.in ${CMAKE_BINARY_DIR}/generated/brisoka_version.h @ONLY)
add_library(brisoka_version INTERFACE)
target_include_directories(brisoka_version INTERFACE ${CMAKE_BINARY_DIR}/generated)
