# The game's content as it is installed, staged in the build folder: build/content is what
# the game beside build/alefba reads and what `cmake --install` copies to share/alefba.
#
# - Entries of content/ and the fetched fonts and pictures are links into the source tree, so
#   an edited scene shows without a rebuild (cmake/install_stage_links.cmake makes them).
# - Made files (sounds, narration, the intro clip) are written into the stage by build steps.
#
# A build step that makes an entry itself (for example cooked art in place of the art/ link):
#   alefba_stage_own(art)                            # the stage stops linking it
#   add_dependencies(<your target> alefba_stage_links) # run after the links are made
#   add_dependencies(alefba_content <your target>)      # part of every game build
# and writes ${ALEFBA_STAGE_DIR}/art/... Whatever is in the stage is installed.
set(ALEFBA_STAGE_DIR ${CMAKE_BINARY_DIR}/content)
set(ALEFBA_THIRD_PARTY ${CMAKE_SOURCE_DIR}/third_party/npm/node_modules)

add_custom_target(alefba_stage_links
  COMMAND ${CMAKE_COMMAND}
          -DSOURCE=${CMAKE_SOURCE_DIR}/content
          -DSTAGE=${ALEFBA_STAGE_DIR}
          "-DOWN=$<TARGET_PROPERTY:alefba_stage_links,ALEFBA_STAGE_OWN>"
          "-DEXTRA=twemoji=${ALEFBA_THIRD_PARTY}/@twemoji/svg|fonts=${ALEFBA_THIRD_PARTY}/vazirmatn/fonts/ttf"
          -P ${CMAKE_SOURCE_DIR}/cmake/install_stage_links.cmake
  COMMENT "Linking the source content into ${ALEFBA_STAGE_DIR}"
  VERBATIM)
set_property(TARGET alefba_stage_links PROPERTY ALEFBA_STAGE_OWN sounds video)

function(alefba_stage_own)
  set_property(TARGET alefba_stage_links APPEND PROPERTY ALEFBA_STAGE_OWN ${ARGN})
endfunction()

# Everything the game reads at run time; the game, tests and benchmarks depend on it.
add_custom_target(alefba_content ALL)
add_dependencies(alefba_content alefba_stage_links)

# Sounds and narration from their recipes. The scripts name what they make, so a deleted file
# is made again.
# The narration speaks each letter's name from its file; a new letter file configures again.
file(GLOB ALEFBA_LETTER_FILES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/content/letters/*.json)
# ... and the word lessons' lines from the words file.
list(APPEND ALEFBA_LETTER_FILES ${CMAKE_SOURCE_DIR}/content/words.json)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/content/words.json)
foreach(recipe make_sounds make_narration)
  execute_process(COMMAND ${CMAKE_SOURCE_DIR}/scripts/${recipe} --list
                  OUTPUT_VARIABLE names OUTPUT_STRIP_TRAILING_WHITESPACE
                  RESULT_VARIABLE failed)
  if(failed)
    message(FATAL_ERROR "scripts/${recipe} --list failed")
  endif()
  string(REPLACE "\n" ";" names "${names}")
  list(TRANSFORM names PREPEND ${ALEFBA_STAGE_DIR}/sounds/)
  add_custom_command(
    OUTPUT ${names}
    COMMAND ${CMAKE_SOURCE_DIR}/scripts/${recipe} ${ALEFBA_STAGE_DIR}/sounds
    DEPENDS ${CMAKE_SOURCE_DIR}/scripts/${recipe} ${ALEFBA_LETTER_FILES}
    COMMENT "Making sounds with scripts/${recipe}"
    VERBATIM)
  add_custom_target(alefba_${recipe} DEPENDS ${names})
  add_dependencies(alefba_content alefba_${recipe})
endforeach()
