// Scene files: the bytes are written as a scene of a content folder of its own and built by the
// engine, as a load does. A mistake must end in an error message, never in a crash.
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

#include "engine/core/engine.h"
#include "engine/core/scene.h"
#include "platform/device.h"
#include "platform/fake_web_client.h"
#include "platform/preference_store.h"

namespace {

struct World {
  std::filesystem::path dir;
  std::unique_ptr<alefba::PreferenceStore> prefs = alefba::MakeMemoryPreferenceStore();
  alefba::FakeWebClient web;
  alefba::FakeDevice device;
  std::unique_ptr<alefba::Engine> engine;

  World() {
    std::string tmpl = (std::filesystem::temp_directory_path() / "alefba-fuzz-XXXXXX").string();
    dir = mkdtemp(tmpl.data());
    std::filesystem::create_directories(dir / "scenes");
    const std::filesystem::path game = std::filesystem::path(ALEFBA_SOURCE_DIR) / "content";
    for (const char* sub : {"art", "sounds", "video", "settings.json", "fonts.json"})
      if (std::filesystem::exists(game / sub))
        std::filesystem::create_symlink(game / sub, dir / sub);
    alefba::EngineOptions options;
    options.contentDir = dir;
    options.repoRoot = ALEFBA_SOURCE_DIR;
    options.lazyPictures = true;
    alefba::Services services;
    services.prefs = prefs.get();
    services.web = &web;
    services.device = &device;
    services.settings = {{"account_host", "https://account.test"},
                         {"media_host", "https://media.test"}};
    engine = std::make_unique<alefba::Engine>(options, services);
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static World world;
  {
    std::ofstream file(world.dir / "scenes" / "fuzz.json", std::ios::binary | std::ios::trunc);
    file.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  }
  std::string error;
  std::unique_ptr<alefba::Scene> scene = world.engine->BuildScene("fuzz", &error);
  if (!scene && error.empty()) __builtin_trap();  // a failed load always says why
  return 0;
}
