# `cmake --install` in the XDG layout: bin/alefba and the staged content in share/alefba.
include(GNUInstallDirs)
# The game's files are the "game" component; the package holds only it (not the backend).
set(CMAKE_INSTALL_DEFAULT_COMPONENT_NAME game)
set(ALEFBA_INSTALL_CONTENT ${CMAKE_INSTALL_DATADIR}/alefba)
# The installed binary finds its content by this path from its own folder.
file(RELATIVE_PATH ALEFBA_CONTENT_FROM_BIN
     ${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR} ${CMAKE_INSTALL_PREFIX}/${ALEFBA_INSTALL_CONTENT})
set_property(SOURCE ${CMAKE_SOURCE_DIR}/app/content_dir.cpp APPEND PROPERTY
             COMPILE_DEFINITIONS ALEFBA_CONTENT_FROM_BIN="${ALEFBA_CONTENT_FROM_BIN}")

install(TARGETS alefba RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
# Installs the content's JSON files without their layout (tools/compact_json.cpp).
add_executable(alefba_compact_json tools/compact_json.cpp)
target_link_libraries(alefba_compact_json PRIVATE nlohmann_json::nlohmann_json)
# The stage holds links into the source tree; the installed copy holds the files they name.
# Entries of the stage the game never opens, read only by the scripts that write the scenes:
# writing/ holds the strokes' ink centre lines for scripts/make_writing_scenes.
set(ALEFBA_SOURCE_ONLY writing)
install(CODE "
  set(ALEFBA_STAGE \"${ALEFBA_STAGE_DIR}\")
  set(ALEFBA_DEST \"\${CMAKE_INSTALL_PREFIX}/${ALEFBA_INSTALL_CONTENT}\")
  set(ALEFBA_COMPACT_JSON \"$<TARGET_FILE:alefba_compact_json>\")
  set(ALEFBA_SOURCE_ONLY \"${ALEFBA_SOURCE_ONLY}\")
  include(\"${CMAKE_SOURCE_DIR}/cmake/install_content.cmake\")")

# Desktop integration: the launcher entry, the AppStream description and the icon, drawn as SVG
# (dist/ir.alefba.game.svg) and rasterised to the usual hicolor sizes at build time.
set(ALEFBA_APP_ID ir.alefba.game)
find_program(ALEFBA_RSVG rsvg-convert)
if(NOT ALEFBA_RSVG)
  message(FATAL_ERROR "rsvg-convert is missing; it draws the icon's PNG sizes "
                      "(Debian: apt-get install librsvg2-bin, or run scripts/setup)")
endif()
set(ALEFBA_ICON_SVG ${CMAKE_SOURCE_DIR}/dist/${ALEFBA_APP_ID}.svg)
set(ALEFBA_ICON_PNGS "")
foreach(size 16 24 32 48 64 128 256 512)
  set(png ${CMAKE_BINARY_DIR}/icons/${size}x${size}/${ALEFBA_APP_ID}.png)
  add_custom_command(
    OUTPUT ${png}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/icons/${size}x${size}
    COMMAND ${ALEFBA_RSVG} -w ${size} -h ${size} -o ${png} ${ALEFBA_ICON_SVG}
    DEPENDS ${ALEFBA_ICON_SVG}
    VERBATIM)
  list(APPEND ALEFBA_ICON_PNGS ${png})
  install(FILES ${png} DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps)
endforeach()
add_custom_target(alefba_icons ALL DEPENDS ${ALEFBA_ICON_PNGS})
install(FILES ${ALEFBA_ICON_SVG} DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
install(FILES ${CMAKE_SOURCE_DIR}/dist/${ALEFBA_APP_ID}.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
configure_file(${CMAKE_SOURCE_DIR}/dist/${ALEFBA_APP_ID}.metainfo.xml.in
               ${CMAKE_BINARY_DIR}/${ALEFBA_APP_ID}.metainfo.xml @ONLY)
install(FILES ${CMAKE_BINARY_DIR}/${ALEFBA_APP_ID}.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)

# `cpack` (in the build folder) makes the Debian package; scripts/check_package tries it.
set(CPACK_GENERATOR DEB)
set(CPACK_INSTALL_CMAKE_PROJECTS "${CMAKE_BINARY_DIR};alefba;game;/")
set(CPACK_PACKAGE_NAME alefba)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "The Alefba team")
set(CPACK_PACKAGE_CONTACT "The Alefba team <team@alefba.example>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Persian alphabet game for young children")
set(CPACK_PACKAGE_DESCRIPTION
    "Children of three to seven trace the letters of the Persian alphabet, write them, play with pictures and words, and collect stars on the way.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION games)
set(CPACK_PROJECT_CONFIG_FILE ${CMAKE_SOURCE_DIR}/cmake/install_cpack.cmake)
set(CPACK_ALEFBA_GAME_BINARY ${CMAKE_BINARY_DIR}/alefba)
set(CPACK_ALEFBA_WORK ${CMAKE_BINARY_DIR}/shlibdeps)
# The second font of fonts.json, used where Vazirmatn lacks a letter.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS fonts-noto-core)
include(CPack)
