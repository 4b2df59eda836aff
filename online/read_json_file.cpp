/*
 * Fetches the message settings and stores title, text and time value in the preferences. Start
 * runs getData, which decodes the body and hands it to Apply; processJsonData reaches Apply with a
 * body it is given. Nothing here displays the message.
 */
#include "online/read_json_file.h"

#include <memory>
#include <optional>

#include "online/server_text.h"
#include "online/web_requests.h"
#include "platform/json_record.h"

namespace alefba {

namespace {
// A field that is missing or of another type keeps what is stored.
struct InAppMessageData {
  std::string status;
  // Optional, so that a field the server left out differs from an empty text, which is stored and
  // replaces the old one.
  std::optional<std::string> inappmessage, TitleInappMessage;
  std::optional<int> inappmessageTime;
  static void Fields(JsonFields<InAppMessageData>& f) {
    f.Field("status", &InAppMessageData::status);
    f.Field("inappmessage", &InAppMessageData::inappmessage);
    f.Field("TitleInappMessage", &InAppMessageData::TitleInappMessage);
    f.Field("inappmessageTime", &InAppMessageData::inappmessageTime);
  }
};
}  // namespace

// Kept out of the unnamed namespace because the header forward-declares it for Apply.
struct InAppMessage {
  std::vector<InAppMessageData> interData;
  static void Fields(JsonFields<InAppMessage>& f) {
    f.Field("interData", &InAppMessage::interData);
  }
};

void ReadJsonFile::Declare(Declarer<ReadJsonFile>& d) {
  d.Field("MyJsonUrl", &ReadJsonFile::MyJsonUrl)
      .Op("processJsonData", &ReadJsonFile::processJsonData);
}
ALEFBA_COMPONENT(ReadJsonFile, "ReadJsonFile")

void ReadJsonFile::Start() { StartRoutine(getData()); }

Routine ReadJsonFile::getData() {
  struct Decoded {
    bool ok = false;
    InAppMessage message;
  };
  // Decoded off the frame; shared with the decoding thread, which may outlive this routine.
  auto decoded = std::make_shared<Decoded>();
  auto request =
      StartRequest(engine(), MyJsonUrl, RequestKind::Text, [decoded](const std::string& body) {
        decoded->ok = DecodeJsonRecord(body, decoded->message);
      });
  co_await RequestDone(request);
  if (request->Response().failed) co_return;
  // A body that arrived but did not decode stores nothing, yet is still logged below.
  if (decoded->ok) Apply(decoded->message);
  Log("my readed json : " + request->Response().body);
}

void ReadJsonFile::processJsonData(const std::string& _url) {
  InAppMessage message;
  if (DecodeJsonRecord(_url, message)) Apply(message);
}

// Entries are applied in order, so with two of status "200" the later one wins for each field it
// carries.
void ReadJsonFile::Apply(const InAppMessage& message) {
  for (const InAppMessageData& e : message.interData) {
    if (e.status != "200") continue;
    auto store = [this](const char* key, const std::string& text) {
      if (std::string note = ServerTextCutNote(key, text); !note.empty()) Log(note);
      Prefs().SetString(key, CapServerText(text));
    };
    if (e.inappmessage) store("inappmessage", *e.inappmessage);
    // The stored key is all lower case, unlike the JSON field name.
    if (e.TitleInappMessage) store("titleinappmessage", *e.TitleInappMessage);
    if (e.inappmessageTime) Prefs().SetInt("inappmessageTime", *e.inappmessageTime);
  }
}

}  // namespace alefba
