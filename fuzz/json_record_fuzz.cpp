// Any JSON answer, decoded into a record that holds every kind of field the decoder knows.
#include <cmath>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/json_record.h"

namespace {

// Used both as a single nested record and as the element of a list, so both ways into a nested
// record are exercised.
struct Row {
  std::string name;
  int rank = 0;
  std::optional<std::string> avatar;
  static void Fields(alefba::JsonFields<Row>& f) {
    f.Field("name", &Row::name);
    f.Field("rank", &Row::rank);
    f.Field("avatar", &Row::avatar);
  }
};

struct Board {
  std::string message;
  int rank = 0;
  long long total = 0;
  float ratio = 0;
  double seconds = 0;
  bool showBox = false;
  Row me;
  std::vector<Row> top;
  // A list within a list makes the decoder nest its list handling.
  std::vector<std::vector<std::string>> pages;
  // Optional around a list, where avatar and clip are optional around plain values.
  std::optional<std::vector<int>> counts;
  std::optional<double> clip;
  static void Fields(alefba::JsonFields<Board>& f) {
    f.Field("message", &Board::message);
    f.Field("rank", &Board::rank);
    f.Field("total", &Board::total);
    f.Field("ratio", &Board::ratio);
    f.Field("seconds", &Board::seconds);
    // The one key here that differs from its member's name.
    f.Field("show_box", &Board::showBox);
    f.Field("me", &Board::me);
    f.Field("top", &Board::top);
    f.Field("pages", &Board::pages);
    f.Field("counts", &Board::counts);
    f.Field("clip", &Board::clip);
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  Board board;
  std::string error;
  // A refusal has to say why. The record is not looked at afterwards, so a partly filled one is
  // not judged.
  if (!alefba::DecodeJsonRecord(text, board, &error)) {
    if (error.empty()) __builtin_trap();
    return 0;
  }
  // Numbers that reach a record are finite, whatever the text held.
  if (!std::isfinite(board.ratio) || !std::isfinite(board.seconds)) __builtin_trap();
  // The presence test comes first because an empty optional must not be dereferenced.
  if (board.clip && !std::isfinite(*board.clip)) __builtin_trap();
  return 0;
}
