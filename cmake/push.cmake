# Push messages ride on MQTT (libmosquitto, opened when first wanted: platform/mosquitto_api.h;
# its headers come with the LAZY packages). ALEFBA_TSAN builds the push tests under
# ThreadSanitizer, in a build folder of their own (the game's code is instrumented too):
#   cmake -S . -B build-tsan -DALEFBA_TSAN=ON -DALEFBA_TESTS=OFF
#   cmake --build build-tsan --target push_tsan_tests && build-tsan/push_tsan_tests

option(ALEFBA_TSAN "Build the push tests with ThreadSanitizer" OFF)
if(ALEFBA_TSAN)
  target_compile_options(alefba_core PRIVATE -fsanitize=thread -fno-omit-frame-pointer)
  target_link_options(alefba_core INTERFACE -fsanitize=thread)
  find_package(GTest REQUIRED)
  add_executable(push_tsan_tests tests/outreach/push_test.cpp tests/support/game_fixture.cpp)
  target_compile_options(push_tsan_tests PRIVATE -fsanitize=thread -fno-omit-frame-pointer)
  # The tests' own publisher calls libmosquitto directly.
  target_link_libraries(push_tsan_tests PRIVATE alefba_core PkgConfig::LAZY GTest::gtest GTest::gtest_main)
  target_compile_definitions(push_tsan_tests PRIVATE ALEFBA_CONTENT_DIR="${ALEFBA_STAGE_DIR}")
  # The staged content the start-up scene opens (pictures, sounds); not the intro clip: it is
  # made by the game, which would run instrumented.
  add_dependencies(push_tsan_tests alefba_cooked_art alefba_make_sounds)
endif()
