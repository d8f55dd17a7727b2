# The desktop's side: the menu entry that starts the viewer on /dev/profilometer with the
# overlay, its icon, and bash completion for the three programs, each where the desktop and
# bash-completion look for them under the prefix.
install(FILES ${CMAKE_CURRENT_SOURCE_DIR}/desktop/profilometer-viewer.desktop
        DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/applications)
install(FILES ${CMAKE_CURRENT_SOURCE_DIR}/desktop/profilometer-viewer.svg
        DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/icons/hicolor/scalable/apps)
# bash-completion loads a command's completion from a file named after it, on first use.
foreach(program profilometer-viewer profilometer-headsim profilometer-bench)
  install(FILES ${CMAKE_CURRENT_SOURCE_DIR}/completion/profilometer.bash
          DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/bash-completion/completions RENAME ${program})
endforeach()
