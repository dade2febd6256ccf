# Installation: the program reads tbdb.dat from its own folder, so the programs and the database
# share one folder under lib/, and bin/ holds links to them.
include(GNUInstallDirs)
set(GRENDIX_PROGRAM_DIR ${CMAKE_INSTALL_LIBDIR}/grendix)

set(programs grendix-scan grendix-db)
if(TARGET grendix)
  list(APPEND programs grendix)
endif()
foreach(program IN LISTS programs)
  if(TARGET ${program})
    install(TARGETS ${program} RUNTIME DESTINATION ${GRENDIX_PROGRAM_DIR})
    install(CODE "
      file(MAKE_DIRECTORY \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}\")
      file(CREATE_LINK \"../${GRENDIX_PROGRAM_DIR}/${program}\"
           \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}/${program}\" SYMBOLIC)")
  endif()
endforeach()
if(TARGET signature_database)
  install(FILES ${CMAKE_BINARY_DIR}/bin/tbdb.dat DESTINATION ${GRENDIX_PROGRAM_DIR})
endif()

install(FILES resources/grendix.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
foreach(size 16 32 48 256)
  install(FILES resources/icons/grendix-${size}.png
          DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps RENAME grendix.png)
endforeach()
