# Run at install time, after everything else is in place. In the Debian
# package's staging tree (BRISOKA_DEBIAN_LAYOUT, set by CPack) the manual
# pages and the changelog go compressed, as Debian ships them.
if(NOT BRISOKA_DEBIAN_LAYOUT)
  return()
endif()
set(root "$ENV{DESTDIR}${CMAKE_INSTALL_PREFIX}")
set(doc "${root}/share/doc/${BRISOKA_PACKAGE}")
file(COPY_FILE "${BRISOKA_CHANGELOG}" "${doc}/changelog")
file(GLOB pages "${root}/share/man/man1/*.1")
foreach(file ${pages} "${doc}/changelog")
  # -n: no name or time stamp inside, so the same tree gives the same bytes.
  execute_process(COMMAND gzip -9nf "${file}" RESULT_VARIABLE failed)
  if(failed)
    message(FATAL_ERROR "gzip ${file} failed")
  endif()
endforeach()
