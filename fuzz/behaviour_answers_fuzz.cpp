// JSON answers that behaviours decode and apply themselves: the leaderboard's scores answer and
// the message settings, handed to the behaviours of a small scene as their requests would.
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

#include "engine/core/engine.h"
#include "engine/core/scene.h"
#include "fuzz/fuzz_world.h"
#include "online/leader_board_manager.h"
#include "online/read_json_file.h"

namespace {

struct World : FuzzWorld {
  alefba::leaderBoardManager* board = nullptr;
  alefba::ReadJsonFile* messages = nullptr;

  World() {
    std::ofstream(dir / "scenes" / "answers.json")
        << R"({"objects": [{"name": "answers", "components": [
      {"type": "leaderBoardManager", "applicationID": "1", "justSetData": true},
      {"type": "ReadJsonFile", "MyJsonUrl": "https://service.test/message"}]}]})";
    Start({}, {});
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
