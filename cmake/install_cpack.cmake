# Read by cpack (CPACK_PROJECT_CONFIG_FILE): the package's Depends from dpkg-shlibdeps run on
# the game alone. CPack's own way runs `file` on every installed file, minutes for the pictures.
if(CPACK_GENERATOR STREQUAL "DEB" AND NOT CPACK_DEBIAN_PACKAGE_DEPENDS)
  set(work "${CPACK_ALEFBA_WORK}")
  file(MAKE_DIRECTORY "${work}/debian")
  file(TOUCH "${work}/debian/control")
  execute_process(COMMAND dpkg-shlibdeps -O "${CPACK_ALEFBA_GAME_BINARY}"
                  WORKING_DIRECTORY "${work}" OUTPUT_VARIABLE out ERROR_VARIABLE err RESULT_VARIABLE failed)
  if(failed OR NOT out MATCHES "shlibs:Depends=([^\n]*)")
    message(FATAL_ERROR "dpkg-shlibdeps could not tell the game's dependencies: ${err}")
  endif()
  set(CPACK_DEBIAN_PACKAGE_DEPENDS "${CMAKE_MATCH_1}")
endif()
