// Scene files: the bytes are written as a scene of a content folder of its own and built by the
// engine, as a load does. A mistake must end in an error message, never in a crash.
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

#include "engine/core/engine.h"
#include "engine/core/scene.h"
#include "fuzz/fuzz_world.h"

namespace {

struct World : FuzzWorld {
  World() {
    const std::filesystem::path game = std::filesystem::path(ALEFBA_SOURCE_DIR) / "content";
    for (const char* sub : {"art", "sounds", "video", "settings.json", "fonts.json"})
      if (std::filesystem::exists(game / sub))
        std::filesystem::create_symlink(game / sub, dir / sub);
    alefba::EngineOptions options;
    options.lazyPictures = true;
    alefba::Services services;
    services.settings = {{"account_host", "https://account.test"},
                         {"media_host", "https://media.test"}};
    Start(options, services);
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
