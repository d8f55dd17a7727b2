# The documents in share/doc/profilometer: the README, the licence and the changelog as they are,
# and what Debian looks for there: a machine-readable copyright file (the licence's own text,
# as the copyright format wants it) and the changelog gzipped.
set(docDir ${CMAKE_INSTALL_DATAROOTDIR}/doc/${packageName})
install(FILES ${PROJECT_SOURCE_DIR}/LICENSE ${PROJECT_SOURCE_DIR}/CHANGELOG.md
              ${PROJECT_SOURCE_DIR}/README.md
        DESTINATION ${docDir})

# The licence text after its title and copyright line, each line indented by one space and a
# blank line written as " .".
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
             ${PROJECT_SOURCE_DIR}/LICENSE ${PROJECT_SOURCE_DIR}/CHANGELOG.md)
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

# Debian wants a changelog.gz of its own format beside the project's CHANGELOG.md: one entry for
# this version, dated as the newest release in CHANGELOG.md so that the package does not change
# with the day it is built.
file(STRINGS ${PROJECT_SOURCE_DIR}/CHANGELOG.md releases REGEX "^## \\[[0-9.]+\\] - [0-9-]+$")
list(GET releases 0 newestRelease)
string(REGEX REPLACE ".* - " "" releaseDay "${newestRelease}")
execute_process(COMMAND date -u -R -d "${releaseDay} 12:00" OUTPUT_VARIABLE releaseDate
                OUTPUT_STRIP_TRAILING_WHITESPACE)
set(debianChangelog ${CMAKE_CURRENT_BINARY_DIR}/changelog)
file(WRITE ${debianChangelog}
  "${packageName} (${PROJECT_VERSION}) unstable; urgency=medium\n"
  "\n"
  "  * See /usr/share/doc/${packageName}/CHANGELOG.md for what changed.\n"
  "\n"
  " -- ${PACKAGE_MAINTAINER}  ${releaseDate}\n")
if(GZIP)
  set(changelog ${debianChangelog}.gz)
  add_custom_command(OUTPUT ${changelog}
    COMMAND ${GZIP} -9 -n -f -k ${debianChangelog}
    DEPENDS ${PROJECT_SOURCE_DIR}/CHANGELOG.md
    COMMENT "changelog.gz")
  add_custom_target(changelog ALL DEPENDS ${changelog})
  install(FILES ${changelog} DESTINATION ${docDir})
endif()
