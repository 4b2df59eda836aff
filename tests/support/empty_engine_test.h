// A test with an engine of its own over an empty content folder: scenes are written by the
// test itself, stored settings live in memory, and error lines are collected.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/engine.h"
#include "platform/preference_store.h"

namespace alefba::test_support {

class EmptyEngineTest : public ::testing::Test {
 protected:
  EmptyEngineTest();
  ~EmptyEngineTest() override;
  // Writes `json` as scenes/t.json and starts it.
  bool Load(const std::string& json);
  bool LoadScene(const std::string& json) { return Load(json); }
  void Frames(int n);

  std::unique_ptr<PreferenceStore> prefs_ = MakeMemoryPreferenceStore();
  std::filesystem::path dir_;
  std::vector<std::string> errors;
  std::unique_ptr<Engine> engine;
};

}  // namespace alefba::test_support
