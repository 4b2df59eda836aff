# Run at install time (see cmake/install.cmake): copies every file of ALEFBA_STAGE to
# ALEFBA_DEST, following the stage's links, so the installed content stands alone.
if(NOT IS_DIRECTORY "${ALEFBA_STAGE}/scenes")
  message(FATAL_ERROR "${ALEFBA_STAGE} is not staged: build the game (cmake --build) before installing")
endif()
file(GLOB_RECURSE files LIST_DIRECTORIES false FOLLOW_SYMLINKS RELATIVE "${ALEFBA_STAGE}" "${ALEFBA_STAGE}/*")
list(SORT files)
set(count 0)
foreach(file IN LISTS files)
  get_filename_component(sub "${file}" DIRECTORY)
  get_filename_component(name "${file}" NAME)
  get_filename_component(real "${ALEFBA_STAGE}/${file}" REALPATH)
  file(INSTALL FILES "${real}" DESTINATION "${ALEFBA_DEST}/${sub}" RENAME "${name}"
       PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ MESSAGE_NEVER)
  math(EXPR count "${count} + 1")
endforeach()
message(STATUS "Installed ${count} content files to ${ALEFBA_DEST}")
