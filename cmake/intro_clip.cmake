# The intro clip is build output: the game draws its title scene frame by frame and
# scripts/make_clip encodes the frames with a tune. The script skips the work when the clip is
# newer than itself and the scene.
set(ALEFBA_INTRO_CLIP ${CMAKE_SOURCE_DIR}/content/video/intro.mp4)
add_custom_command(
  OUTPUT ${ALEFBA_INTRO_CLIP}
  COMMAND ${CMAKE_SOURCE_DIR}/scripts/make_clip $<TARGET_FILE:alefba>
  DEPENDS alefba
          ${CMAKE_SOURCE_DIR}/scripts/make_clip
          ${CMAKE_SOURCE_DIR}/content/scenes/clip_title.json
  COMMENT "Making content/video/intro.mp4"
  VERBATIM)
add_custom_target(intro_clip ALL DEPENDS ${ALEFBA_INTRO_CLIP})
