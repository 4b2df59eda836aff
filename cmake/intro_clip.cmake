# The intro clip is build output: the game draws its title scene frame by frame and
# scripts/make_clip encodes the frames with a tune into the content stage. The script skips
# the work when the clip is newer than itself and the scene.
set(ALEFBA_INTRO_CLIP ${ALEFBA_STAGE_DIR}/video/intro.mp4)
add_custom_command(
  OUTPUT ${ALEFBA_INTRO_CLIP}
  COMMAND ${CMAKE_SOURCE_DIR}/scripts/make_clip $<TARGET_FILE:alefba> ${ALEFBA_INTRO_CLIP}
  DEPENDS alefba
          ${CMAKE_SOURCE_DIR}/scripts/make_clip
          ${CMAKE_SOURCE_DIR}/content/scenes/clip_title.json
  COMMENT "Making the intro clip"
  VERBATIM)
add_custom_target(intro_clip DEPENDS ${ALEFBA_INTRO_CLIP})
# The game draws the clip with the staged fonts and the cooked pictures (its sun is a Twemoji
# picture that only the cook puts in the stage).
add_dependencies(intro_clip alefba_stage_links alefba_cooked_art)
add_dependencies(alefba_content intro_clip)
