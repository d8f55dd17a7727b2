# The station: a systemd template unit that runs the viewer on one head, and an example of the
# per-head options file it reads. Installing starts nothing: a station is switched on per head
# with systemctl enable.
set(SYSTEMD_UNIT_DIR "lib/systemd/system" CACHE STRING
    "The systemd system units folder, relative to the install prefix")
install(FILES ${CMAKE_CURRENT_SOURCE_DIR}/systemd/profilometer-viewer@.service DESTINATION ${SYSTEMD_UNIT_DIR})
install(FILES ${CMAKE_CURRENT_SOURCE_DIR}/systemd/station.conf DESTINATION ${docDir}/examples)
