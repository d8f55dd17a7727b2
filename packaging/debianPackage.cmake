# The documents and the .deb: cpack -G DEB (or plain cpack) in the build folder.
set(packageName profilometer)
# Who answers for the package: by default whoever builds it, as Debian's own tools find them
# (DEBFULLNAME and DEBEMAIL), else git's user, else the author of the newest commit of the
# source tree (a fresh clone, as in CI); a tree without git falls back to the project's name.
set(maintainerDefault "")
if(DEFINED ENV{DEBFULLNAME} AND DEFINED ENV{DEBEMAIL})
  set(maintainerDefault "$ENV{DEBFULLNAME} <$ENV{DEBEMAIL}>")
endif()
find_program(GIT git)
if(NOT maintainerDefault AND GIT)
  execute_process(COMMAND ${GIT} config user.name WORKING_DIRECTORY ${PROJECT_SOURCE_DIR}
                  OUTPUT_VARIABLE gitName OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
  execute_process(COMMAND ${GIT} config user.email WORKING_DIRECTORY ${PROJECT_SOURCE_DIR}
                  OUTPUT_VARIABLE gitEmail OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
  if(gitName AND gitEmail)
    set(maintainerDefault "${gitName} <${gitEmail}>")
  else()
    execute_process(COMMAND ${GIT} log -1 --format=%an\ <%ae> WORKING_DIRECTORY ${PROJECT_SOURCE_DIR}
                    OUTPUT_VARIABLE maintainerDefault OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
  endif()
endif()
if(NOT maintainerDefault)
  set(maintainerDefault "The profilometer viewer authors <profilometer@example.org>")
endif()
set(PACKAGE_MAINTAINER "${maintainerDefault}" CACHE STRING
    "The .deb's maintainer, as Name <address> (default: DEBFULLNAME <DEBEMAIL>, else git's user, else the newest commit's author)")
include(${CMAKE_CURRENT_LIST_DIR}/documents.cmake)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME ${packageName})
set(CPACK_PACKAGE_VENDOR "The profilometer viewer authors")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "live viewer for a profilometer measuring head on USB")
# Lines of up to 72 characters, as Debian's description wants them.
string(CONCAT CPACK_PACKAGE_DESCRIPTION
  "The viewer opens the measuring head's USB serial device, re-assembles\n"
  "the JPEG frames it streams, prints the distance that follows each frame,\n"
  "saves frames on request and shows the newest one in a window.\n"
  "It can also serve the live picture over HTTP (an MJPEG stream, a page\n"
  "with the distance, Server-Sent Events and the counts as JSON) and\n"
  "publish every frame's distance and the link's state to an MQTT broker.\n"
  "\n"
  "Also in the package: a simulated head for work without hardware, the\n"
  "bench set-ups, man pages, and a udev rule that gives the desktop user\n"
  "the head as /dev/profilometer once built with its USB IDs.")
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
set(CPACK_STRIP_FILES ON)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER ${PACKAGE_MAINTAINER})
set(CPACK_DEBIAN_PACKAGE_SECTION science)
# The libraries (SDL2, libjpeg, libevent, libmosquitto, libavformat, the C++ runtime) come from
# dpkg-shlibdeps; the font is read
# at run time, so no linker sees it.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "fonts-dejavu-core")

# The source package: what git holds, without build folders.
set(CPACK_SOURCE_GENERATOR TGZ)
set(CPACK_SOURCE_IGNORE_FILES "/\\\\.git/" "/build[^/]*/")

include(CPack)
