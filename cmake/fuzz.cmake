# libFuzzer targets for every outside input (fuzz/*_fuzz.cpp), under ASan and UBSan, in a build
# folder of their own (the game's code is instrumented too):
#   cmake -S . -B build-fuzz -DALEFBA_FUZZ=ON -DALEFBA_TESTS=OFF
#   cmake --build build-fuzz --target fuzz
# NOTE: needs clang with its runtime libraries (Debian: clang and libclang-rt-14-dev).
option(ALEFBA_FUZZ "Build the libFuzzer targets with ASan and UBSan (clang only)" OFF)
if(ALEFBA_FUZZ)
  if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    message(FATAL_ERROR "ALEFBA_FUZZ needs clang (libFuzzer); this build uses ${CMAKE_CXX_COMPILER_ID}")
  endif()
  # clang 14 cannot compile coroutines with the "function" check next to coverage ("cannot
  # represent a difference across sections"); the other checks stay.
  set(ALEFBA_SANITIZERS -fsanitize=address,undefined -fno-sanitize=function
                        -fno-sanitize-recover=undefined -fno-omit-frame-pointer)
  target_compile_options(alefba_core PRIVATE ${ALEFBA_SANITIZERS} -fsanitize=fuzzer-no-link)
  target_link_options(alefba_core INTERFACE -fsanitize=address,undefined)
  add_custom_target(fuzz)
  file(GLOB FUZZ_SOURCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/fuzz/*_fuzz.cpp)
  foreach(source ${FUZZ_SOURCES})
    get_filename_component(name ${source} NAME_WE)
    add_executable(${name} ${source})
    target_compile_options(${name} PRIVATE ${ALEFBA_SANITIZERS} -fsanitize=fuzzer)
    target_link_options(${name} PRIVATE -fsanitize=fuzzer)
    target_link_libraries(${name} PRIVATE alefba_core)
    add_dependencies(fuzz ${name})
  endforeach()
endif()
