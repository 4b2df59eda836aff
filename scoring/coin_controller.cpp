/*
 * Keeps a running coin total in the stored settings and draws it into labels in Persian digits.
 * Start adds the award when `dakheli` is set and stores the new total before drawing it;
 * changecoin and play read the stored total again, so they redraw it without awarding twice.
 */
#include "scoring/coin_controller.h"

#include <limits>

#include "engine/anim/animator.h"
#include "engine/media/audio_source.h"
#include "engine/text/persian_digits.h"
#include "engine/text/text.h"
#include "scoring/scoring_common.h"

namespace alefba {

namespace {
constexpr int kMaxAward = 1000;

// A null object or one without a Text is skipped quietly, so in Start the award still counts when
// no label exists.
void SetLabel(GameObject* o, int value) {
  if (Text* t = o ? o->Get<Text>() : nullptr) t->SetText(PersianDigits(std::to_string(value)));
}
}  // namespace

int AddCoins(int total, int award) {
  // Summed in 64 bits because two ints could overflow: 2147483000 + 1000 is capped to 2147483647.
  // A negative sum, such as a stored -5 plus 3, becomes 0.
  long long sum = static_cast<long long>(total) + award;
  if (sum > std::numeric_limits<int32_t>::max()) return std::numeric_limits<int32_t>::max();
  return sum < 0 ? 0 : static_cast<int>(sum);
}

void coinController::Declare(Declarer<coinController>& d) {
  d.Field("dakheli", &coinController::dakheli)
      .Field("mycoin", &coinController::mycoin)
      .Field("howMuch", &coinController::howMuch)
      .Op("changecoin", &coinController::changecoin)
      .Op("play", &coinController::play);
}
ALEFBA_COMPONENT(coinController, "coinController")

std::string coinController::CheckFields() const {
  if (howMuch < 0 || howMuch > kMaxAward)
    return "\"howMuch\" is the coins a visit awards: 0 to 1000";
  // An awarding scene may leave `mycoin` empty: Start writes to the object named "coin" there.
  if (!dakheli && !mycoin.Get()) return "set \"mycoin\" to the coin label (an object with a Text)";
  if (mycoin.Get() && !mycoin.Get()->Get<Text>())
    return "\"mycoin\" names \"" + mycoin.Get()->Path() +
           "\", which has no Text; point it at the coin label";
  return "";
}

void coinController::Start() {
  int coins = Prefs().GetInt(kCoinsKey);
  if (dakheli) {
    coins = AddCoins(coins, howMuch);
    Prefs().SetInt(kCoinsKey, coins);
    SetLabel(Find("coin"), coins);
  } else {
    SetLabel(mycoin.Get(), coins);
  }
}

void coinController::changecoin() { SetLabel(mycoin.Get(), Prefs().GetInt(kCoinsKey)); }

void coinController::play() {
  if (auto* sound = gameObject()->Get<AudioSource>()) sound->Play();
  SetLabel(gameObject(), Prefs().GetInt(kCoinsKey));
  if (dakheli)
    if (auto* animator = gameObject()->Get<Animator>()) animator->SetEnabled(true);
}

}  // namespace alefba
