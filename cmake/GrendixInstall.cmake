# Installation: the program reads tbdb.dat from its own folder, so the programs and the database
# share one private folder, lib/grendix (never the multiarch library folder), and bin/ holds
# links to them.
include(GNUInstallDirs)
set(GRENDIX_PROGRAM_DIR lib/grendix)

# Every program answers --version with the project's version.
foreach(program grendix grendix-scan grendix-db grendix-release grendix-controls)
  if(TARGET ${program})
    target_compile_definitions(${program} PRIVATE GRENDIX_VERSION="${PROJECT_VERSION}")
  endif()
endforeach()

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
# The download module sits in a folder beside the program, which opens it from there on its
# first download. Below lib/grendix, not in it, so the package runs no ldconfig for it.
if(TARGET grendix)
  add_dependencies(grendix grendix_transport)
  install(TARGETS grendix_transport LIBRARY DESTINATION ${GRENDIX_PROGRAM_DIR}/modules)
endif()
if(TARGET signature_database)
  install(FILES ${CMAKE_BINARY_DIR}/bin/tbdb.dat DESTINATION ${GRENDIX_PROGRAM_DIR})
endif()
if(TARGET extension_list)
  install(FILES ${CMAKE_BINARY_DIR}/bin/extdb.dat DESTINATION ${GRENDIX_PROGRAM_DIR})
endif()

install(FILES resources/grendix.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
foreach(size 16 32 48 256)
  install(FILES resources/icons/grendix-${size}.png
          DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps RENAME grendix.png)
endforeach()
set(GRENDIX_METAINFO invalid.kestrune_grendix.grendix.metainfo.xml)
configure_file(resources/${GRENDIX_METAINFO}.in ${CMAKE_BINARY_DIR}/share/${GRENDIX_METAINFO} @ONLY)
install(FILES ${CMAKE_BINARY_DIR}/share/${GRENDIX_METAINFO} DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
install(FILES resources/completions/grendix-scan resources/completions/grendix-db
        DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions)

# Manual pages: scdoc sources in docs/, compressed as Debian keeps them.
find_program(SCDOC scdoc REQUIRED)
find_program(GZIP gzip REQUIRED)
set(manual_pages)
foreach(page grendix grendix-scan grendix-db)
  set(source ${PROJECT_SOURCE_DIR}/docs/${page}.1.scd)
  set(output ${CMAKE_BINARY_DIR}/share/man/${page}.1.gz)
  add_custom_command(
    OUTPUT ${output}
    COMMAND sh -c "\"$1\" < \"$2\" > \"$4.roff\" && \"$3\" -9nc \"$4.roff\" > \"$4\""
            sh ${SCDOC} ${source} ${GZIP} ${output}
    VERBATIM
    DEPENDS ${source}
    COMMENT "Manual page ${page}(1)")
  list(APPEND manual_pages ${output})
endforeach()
add_custom_target(manual_pages ALL DEPENDS ${manual_pages})
install(FILES ${manual_pages} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)

include(cmake/GrendixPackage.cmake)
