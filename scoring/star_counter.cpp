/*
 * Sums the stored stars of the levels and draws the result as digit objects. Start reads the keys,
 * then increase adds the sum to `scores` and arranges the holders, and setvalue splits `scores`
 * into digits that print places one by one. The order matters: setvalue draws what increase has
 * just changed. The highest sum is 56 x 3 = 168, so three layouts are enough for it.
 */
#include "scoring/star_counter.h"

#include <algorithm>

namespace alefba {

namespace {
void MoveTo(const ObjectRef& holder, const ObjectRef& anchor) {
  GameObject* h = holder.Get();
  GameObject* a = anchor.Get();
  if (h && a) h->SetWorldPosition(a->WorldPosition());
}
void Hide(const ObjectRef& o) {
  if (GameObject* g = o.Get()) g->SetActive(false);
}
}  // namespace

void StarCounter::Declare(Declarer<StarCounter>& d) {
  // The index is captured by value because the accessor outlives the loop; each one must keep its
  // own level.
  for (int i = 0; i < kLevelCount; ++i)
    d.FieldAt("starC" + std::to_string(i + 1), [i](StarCounter& s) -> int& { return s.starC[i]; });
  d.Field("Finalstarcount1", &StarCounter::Finalstarcount1)
      .Field("Finalstarcount2", &StarCounter::Finalstarcount2)
      .Field("Finalstarcount", &StarCounter::Finalstarcount)
      .Field("number", &StarCounter::number)
      .Field("field", &StarCounter::field)
      .Field("scores", &StarCounter::scores)
      .Field("numberplace", &StarCounter::numberplace)
      .Field("yekan", &StarCounter::yekan)
      .Field("dahgan", &StarCounter::dahgan)
      .Field("sadgan", &StarCounter::sadgan)
      .Field("one", &StarCounter::one)
      .Field("two", &StarCounter::two)
      .Field("three", &StarCounter::three)
      .Field("four", &StarCounter::four)
      .Field("five", &StarCounter::five)
      .Field("six", &StarCounter::six);
}
ALEFBA_COMPONENT(StarCounter, "StarCounter")

std::string StarCounter::CheckFields() const {
  if (number.size() != 10) return "\"number\" lists the ten digit templates, 0 to 9 in order";
  for (size_t i = 0; i < number.size(); ++i)
    if (number[i].empty()) return "\"number\" entry " + std::to_string(i) + " names no template";
  // Nine slots are the limit because setvalue's power of ten ends at 1000000000, which fits an
  // int; a tenth slot would overflow it.
  if (field.empty() || field.size() > 9)
    return "\"field\" lists the digit slots, ones first (1 to 9 of them)";
  for (size_t i = 0; i < field.size(); ++i)
    if (!field[i].Get()) return "\"field\" entry " + std::to_string(i) + " names no object";
  if (scores < 0) return "\"scores\" is the number drawn before the stars are added: 0 or more";
  return "";
}

void StarCounter::Start() {
  // Sized before drawing, since print stores each copy by slot index.
  activeObj.assign(field.size(), ObjectRef{});
  Finalstarcount1 = Finalstarcount2 = 0;
  for (int i = 0; i < kLevelCount; ++i) {
    // starC keeps the raw stored value; the sums use the clamped one.
    starC[i] = Prefs().GetInt(StarKey(i + 1));
    // The timers write 0 to 3; a hand-edited store may not.
    int stars = std::clamp(starC[i], 0, 3);
    (i < kLevelCount / 2 ? Finalstarcount1 : Finalstarcount2) += stars;
  }
  Finalstarcount = Finalstarcount1 + Finalstarcount2;
  increase();
  setvalue(scores);
}

void StarCounter::increase() {
  if (Finalstarcount > 0) {
    scores += Finalstarcount;
    // A sum of 47 gives 1, the two-digit layout. With a sum of 0 both `scores` and `numberplace`
    // stay as the scene set them.
    numberplace = Finalstarcount >= 100 ? 2 : Finalstarcount >= 10 ? 1 : 0;
  }
  switch (numberplace) {
    case 2:
      MoveTo(yekan, four);
      MoveTo(dahgan, five);
      MoveTo(sadgan, six);
      break;
    case 1:
      Hide(sadgan);
      MoveTo(yekan, two);
      MoveTo(dahgan, three);
      break;
    case 0:
      Hide(dahgan);
      Hide(sadgan);
      MoveTo(yekan, one);
      break;
    default:
      break;
  }
}

void StarCounter::setvalue(int value) {
  int power = 1;
  // For 168 the slots get 8, 6 and 1. Slots past the number's length get 0.
  for (size_t k = 0; k < field.size(); ++k, power *= 10) print(int(k), (value / power) % 10);
}

void StarCounter::print(int slot, int digit) {
  GameObject* place = field[slot].Get();
  if (!place) return;
  GameObject* copy = engine().Instantiate(number[digit].name, place);
  if (!copy) return;
  // The copy takes the slot's name and a zero position and rotation, so the template's own
  // placement does not carry over.
  copy->name = place->name;
  copy->transform.position = {0, 0};
  copy->transform.rotation = 0;
  activeObj[slot] = ObjectRef(copy);
}

}  // namespace alefba
