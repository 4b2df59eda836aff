# Cooked pictures: the SVGs of content/art and the Twemoji pictures the content names are
# rasterised to PNG at build time into the stage (tools/cook_art.cpp), with the font files the
# content names, so the game rasterises no SVG when it starts and an install carries only what
# the game opens. An edited SVG or scene file is cooked again by the next build.
add_executable(alefba_cook_art tools/cook_art.cpp tools/png_encode.cpp engine/scenes/assets.cpp
  engine/scenes/png_decode.cpp engine/scenes/image_library.cpp engine/media/sound_file.cpp
  engine/media/mixer.cpp
  engine/core/lazy_library.cpp engine/render/blit.cpp engine/render/frame_budget.cpp)
target_include_directories(alefba_cook_art PRIVATE ${CMAKE_SOURCE_DIR})
pkg_check_modules(COOK_ZLIB REQUIRED IMPORTED_TARGET zlib)
pkg_check_modules(COOK_IMAGE REQUIRED IMPORTED_TARGET SDL2_image)
target_include_directories(alefba_cook_art PRIVATE ${LAZY_INCLUDE_DIRS})
target_link_libraries(alefba_cook_art PRIVATE PkgConfig::DEPS PkgConfig::COOK_ZLIB PkgConfig::COOK_IMAGE Threads::Threads
  ${CMAKE_DL_LIBS})

alefba_stage_own(art twemoji fonts)
file(GLOB_RECURSE ALEFBA_COOK_INPUTS CONFIGURE_DEPENDS
  ${CMAKE_SOURCE_DIR}/content/art/* ${CMAKE_SOURCE_DIR}/content/*.json)
set(ALEFBA_COOK_STAMP ${CMAKE_BINARY_DIR}/cook_art.stamp)
add_custom_command(
  OUTPUT ${ALEFBA_COOK_STAMP}
  COMMAND alefba_cook_art ${CMAKE_SOURCE_DIR}/content ${ALEFBA_THIRD_PARTY}/@twemoji/svg
          ${ALEFBA_THIRD_PARTY}/vazirmatn/fonts/ttf ${ALEFBA_STAGE_DIR}
  COMMAND ${CMAKE_COMMAND} -E touch ${ALEFBA_COOK_STAMP}
  DEPENDS alefba_cook_art ${ALEFBA_COOK_INPUTS}
  COMMENT "Cooking pictures into ${ALEFBA_STAGE_DIR}"
  VERBATIM)
add_custom_target(alefba_cooked_art DEPENDS ${ALEFBA_COOK_STAMP})
add_dependencies(alefba_cooked_art alefba_stage_links)
add_dependencies(alefba_content alefba_cooked_art)
