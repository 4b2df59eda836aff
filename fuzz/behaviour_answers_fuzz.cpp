// JSON answers that behaviours decode and apply themselves: the leaderboard's scores answer and
// the message settings, handed to the behaviours of a small scene as their requests would.
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

#include "engine/core/engine.h"
#include "engine/core/scene.h"
#include "online/leader_board_manager.h"
#include "online/read_json_file.h"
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
  alefba::leaderBoardManager* board = nullptr;
  alefba::ReadJsonFile* messages = nullptr;

  World() {
    std::string tmpl = (std::filesystem::temp_directory_path() / "alefba-fuzz-XXXXXX").string();
    dir = mkdtemp(tmpl.data());
    std::filesystem::create_directories(dir / "scenes");
    std::ofstream(dir / "scenes" / "answers.json")
        << R"({"objects": [{"name": "answers", "components": [
      {"type": "leaderBoardManager", "applicationID": "1", "justSetData": true},
      {"type": "ReadJsonFile", "MyJsonUrl": "https://service.test/message"}]}]})";
    alefba::EngineOptions options;
    options.contentDir = dir;
    options.repoRoot = ALEFBA_SOURCE_DIR;
    alefba::Services services;
    services.prefs = prefs.get();
    services.web = &web;
    services.device = &device;
    engine = std::make_unique<alefba::Engine>(options, services);
    if (!engine->StartScene("answers")) __builtin_trap();
    alefba::GameObject* object = engine->Find("answers");
    board = object->Get<alefba::leaderBoardManager>();
    messages = object->Get<alefba::ReadJsonFile>();
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static World world;
  const std::string body(reinterpret_cast<const char*>(data), size);
  world.board->processJsonData(body);
  world.messages->processJsonData(body);
  // The date and label helpers take texts straight from the answer.
  alefba::leaderBoardManager::MonthName(body);
  alefba::leaderBoardManager::TopLabelSize(size);
  alefba::leaderBoardManager::OwnLabelSize(size);
  return 0;
}
