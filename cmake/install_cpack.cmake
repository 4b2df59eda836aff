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
  set(depends "${CMAKE_MATCH_1}")
  # Opened with dlopen (engine/core/lazy_library.h), so dpkg-shlibdeps cannot see them: sound,
  # the web, push messages and SDL_image are needed; the clips' decoder only where a clip plays.
  foreach(lib libSDL2_mixer-2.0.so.0 libcurl.so.4 libmosquitto.so.1 libSDL2_image-2.0.so.0)
    execute_process(COMMAND dpkg -S "${lib}" OUTPUT_VARIABLE owner RESULT_VARIABLE failed)
    if(failed OR NOT owner MATCHES "^([^:]+):")
      message(FATAL_ERROR "no installed package holds ${lib} (scripts/setup installs it)")
    endif()
    string(APPEND depends ", ${CMAKE_MATCH_1}")
  endforeach()
  set(CPACK_DEBIAN_PACKAGE_DEPENDS "${depends}")
endif()
