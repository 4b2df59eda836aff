/*
 * Builds an engine over a fresh temporary folder and removes both after each test. Load writes the
 * scene file and starts it, and Frames then steps the engine without drawing.
 */
#include "tests/support/empty_engine_test.h"

#include <unistd.h>

#include <fstream>

namespace alefba::test_support {

EmptyEngineTest::EmptyEngineTest() {
  std::string tmpl = (std::filesystem::temp_directory_path() / "alefba-engine-XXXXXX").string();
  dir_ = mkdtemp(tmpl.data());
  std::filesystem::create_directories(dir_ / "scenes");
  EngineOptions options;
  options.contentDir = dir_;
  options.onEvent = [this](double, const std::string& kind, const std::string& text) {
    if (kind == "error") errors.push_back(text);
  };
  Services services;
  services.prefs = prefs_.get();
  engine = std::make_unique<Engine>(std::move(options), std::move(services));
}

EmptyEngineTest::~EmptyEngineTest() {
  // The engine goes first, while its folder, the settings it points to and the error list its
  // callback fills still exist.
  engine.reset();
  std::error_code ec;
  std::filesystem::remove_all(dir_, ec);
}

bool EmptyEngineTest::Load(const std::string& json) {
  std::ofstream(dir_ / "scenes" / "t.json") << json;
  return engine->StartScene("t");
}

void EmptyEngineTest::Frames(int n) {
  for (int i = 0; i < n; ++i) engine->Frame(nullptr);
}

}  // namespace alefba::test_support
