#include "online/read_json_file.h"
#include "shell/stored_keys.h"

#include "online/web_requests.h"
#include "platform/json_record.h"

namespace alefba {

namespace {
struct InAppMessageData {
  std::string status, inappmessage, TitleInappMessage;
  int inappmessageTime = 0;
  static void Fields(JsonFields<InAppMessageData>& f) {
    f.Field("status", &InAppMessageData::status);
    f.Field("inappmessage", &InAppMessageData::inappmessage);
    f.Field("TitleInappMessage", &InAppMessageData::TitleInappMessage);
    f.Field("inappmessageTime", &InAppMessageData::inappmessageTime);
  }
};
struct InAppMessage {
  std::vector<InAppMessageData> interData;
  static void Fields(JsonFields<InAppMessage>& f) { f.Field("interData", &InAppMessage::interData); }
};
}  // namespace

void ReadJsonFile::Declare(Declarer<ReadJsonFile>& d) {
  d.Field("MyJsonUrl", &ReadJsonFile::MyJsonUrl).Op("processJsonData", &ReadJsonFile::processJsonData);
}
ALEFBA_COMPONENT(ReadJsonFile, "ReadJsonFile")

void ReadJsonFile::Start() { StartRoutine(getData()); }

Routine ReadJsonFile::getData() {
  auto request = StartRequest(engine(), MyJsonUrl, RequestKind::Text);
  co_await RequestDone(request);
  if (request->Response().failed) co_return;
  processJsonData(request->Response().body);
  Log("my readed json : " + request->Response().body);
}

void ReadJsonFile::processJsonData(const std::string& _url) {
  InAppMessage message;
  if (!DecodeJsonRecord(_url, message)) return;
  for (const InAppMessageData& e : message.interData) {
    if (e.status != "200") continue;
    Write(Prefs(), keys::kInAppMessage, e.inappmessage);
    Write(Prefs(), keys::kInAppMessageTitle, e.TitleInappMessage);
    Write(Prefs(), keys::kInAppMessageTime, e.inappmessageTime);
  }
}

}  // namespace alefba
