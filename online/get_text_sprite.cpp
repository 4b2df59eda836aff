#include "online/get_text_sprite.h"

#include "engine/text/text.h"
#include "online/decimal_text.h"
#include "online/server_text.h"
#include "online/web_requests.h"

namespace alefba {

namespace {
// Pre-shaped, in visual order: it asks the user to turn the internet on to get the message.
const char* const kOfflineNotice = "ﺪﯿﯾﺎﻤﻧ ﻦﺷﻭﺭ ﺍﺭ ﺩﻮﺧ ﺖﻧﺮﺘﻨﯾﺍ ﻡﺎﯿﭘ ﺖﻓﺎﯾﺭﺩ ﯼﺍﺮﺑ";
}  // namespace

void GetTextSprite::Declare(Declarer<GetTextSprite>& d) { d.Field("link", &GetTextSprite::link); }
ALEFBA_COMPONENT(GetTextSprite, "GetTextSprite")

std::string FillPositionPlaceholders(const std::string& text, float x, float y) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '{' && i + 2 < text.size() && (text[i + 1] == '0' || text[i + 1] == '1') &&
        text[i + 2] == '}') {
      out += ShortestDecimalText(text[i + 1] == '0' ? x : y);
      i += 2;
    } else {
      out += text[i];
    }
  }
  return out;
}

void GetTextSprite::Start() { StartRoutine(GettextFromWWW()); }

Routine GetTextSprite::GettextFromWWW() {
  auto request = StartRequest(engine(), link, RequestKind::Text);
  co_await RequestDone(request);
  MyText = request->Response().failed ? std::string(kOfflineNotice)
                                      : CapServerText(request->Response().body);
  if (!request->Response().failed)
    if (std::string note = ServerTextCutNote("server text", request->Response().body);
        !note.empty())
      Log(note);
  Vec2 at = gameObject()->Parent() ? gameObject()->Parent()->WorldPosition() : Vec2{};
  if (auto* text = gameObject()->Get<Text>()) {
    // The offline notice is pre-shaped; a server text is ordinary Persian for the shaper.
    text->shape = !request->Response().failed;
    text->SetText(FillPositionPlaceholders(MyText, at.x, at.y));
  }
}

}  // namespace alefba
