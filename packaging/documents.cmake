# The documents in share/doc/profilometer: the README, the licence and the changelog as they are,
# and what Debian looks for there: a machine-readable copyright file (the licence's own text,
# as the copyright format wants it) and the changelog gzipped.
set(docDir ${CMAKE_INSTALL_DATAROOTDIR}/doc/${packageName})
install(FILES ${PROJECT_SOURCE_DIR}/LICENSE ${PROJECT_SOURCE_DIR}/CHANGELOG.md
              ${PROJECT_SOURCE_DIR}/README.md
        DESTINATION ${docDir})

# The licence text after its title and copyright line, each line indented by one space and a
# blank line written as " .".
file(READ ${PROJECT_SOURCE_DIR}/LICENSE licence)
string(FIND "${licence}" "Permission" licenceStart)
string(SUBSTRING "${licence}" ${licenceStart} -1 licenceText)
string(STRIP "${licenceText}" licenceText)
string(REGEX REPLACE "\n\n" "\n.\n" licenceText "${licenceText}")
string(REPLACE "\n" "\n " licenceText "${licenceText}")
string(REGEX MATCH "Copyright \\(c\\) ([^\n]*)" copyrightLine "${licence}")
set(copyrightHolders ${CMAKE_MATCH_1})
set(copyrightFile ${CMAKE_CURRENT_BINARY_DIR}/copyright)
file(WRITE ${copyrightFile}
  "Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/\n"
  "Upstream-Name: ${packageName}\n"
  "\n"
  "Files: *\n"
  "Copyright: ${copyrightHolders}\n"
  "License: Expat\n"
  "\n"
  "License: Expat\n"
  " ${licenceText}\n")
install(FILES ${copyrightFile} DESTINATION ${docDir})

if(GZIP)
  set(changelog ${CMAKE_CURRENT_BINARY_DIR}/changelog.gz)
  add_custom_command(OUTPUT ${changelog}
    COMMAND ${GZIP} -9 -n -c ${PROJECT_SOURCE_DIR}/CHANGELOG.md > ${changelog}
    DEPENDS ${PROJECT_SOURCE_DIR}/CHANGELOG.md
    COMMENT "changelog.gz")
  add_custom_target(changelog ALL DEPENDS ${changelog})
  install(FILES ${changelog} DESTINATION ${docDir})
endif()
