# The whole build (game, tests, server) under AddressSanitizer and UndefinedBehaviorSanitizer,
# in a build folder of its own:
#   cmake -S . -B build-asan -DALEFBA_SANITIZE=ON && cmake --build build-asan -j4
#   cd build-asan && LSAN_OPTIONS=suppressions=$PWD/../fuzz/lsan.supp ctest -j4
# Any undefined behaviour stops the process, so a test that meets one fails.
option(ALEFBA_SANITIZE "Build everything with ASan and UBSan" OFF)
if(ALEFBA_SANITIZE)
  if(ALEFBA_FUZZ)
    message(FATAL_ERROR "ALEFBA_FUZZ already builds with the sanitizers; use one of the two")
  endif()
  # The "function" check is left out as in the fuzz build (clang 14 and coroutines).
  add_compile_options(-fsanitize=address,undefined -fno-sanitize=function
                      -fno-sanitize-recover=undefined -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined)
endif()
