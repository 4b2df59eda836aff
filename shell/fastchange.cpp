#include "shell/fastchange.h"

#include <algorithm>

namespace alefba {

void fastchange::Declare(Declarer<fastchange>& d) {
  d.Field("changescene", &fastchange::changescene)
      .Field("letterAnim", &fastchange::letterAnim)
      .Field("skeleUnit", &fastchange::skeleUnit)
      .Field("obj2", &fastchange::obj2)
      .Field("kalame2", &fastchange::kalame2)
      .Field("GameManager", &fastchange::GameManager)
      .Op("faaast", &fastchange::faaast);
}
ALEFBA_COMPONENT(fastchange, "fastchange")

std::string fastchange::CheckFields() const {
  if (!changescene || !letterAnim || !skeleUnit || !obj2 || !kalame2 || !GameManager)
    return "set all of \"changescene\", \"letterAnim\", \"skeleUnit\", \"obj2\", \"kalame2\" and "
           "\"GameManager\"";
  return "";
}

// Other objects' fields may not be read yet when this one's are checked, so the states and the
// animation are looked for when the scene starts.
void fastchange::Start() {
  if (!changescene->HasState("j1tok2"))
    LogError("fastchange: the \"changescene\" Animator on \"" + changescene->gameObject()->Path() +
             "\" has no state \"j1tok2\"");
  if (!letterAnim->HasState("idle"))
    LogError("fastchange: the \"letterAnim\" Animator on \"" + letterAnim->gameObject()->Path() +
             "\" has no state \"idle\"");
  auto& anims = skeleUnit->animations;
  if (std::none_of(anims.begin(), anims.end(), [](auto& a) { return a.name == "idle"; }))
    LogError("fastchange: the \"skeleUnit\" Skeleton on \"" + skeleUnit->gameObject()->Path() +
             "\" has no animation \"idle\"");
}

void fastchange::faaast() {
  changescene->Play("j1tok2");
  obj2->SetActive(true);
  skeleUnit->SetAnimation("idle", skeleUnit->Looping());
  letterAnim->Play("idle");
  kalame2->SetActive(true);
  GameManager->SetActive(false);
}

// No effect in practice: Update only runs while the object is active.
void fastchange::Update() { gameObject()->SetActive(true); }

}  // namespace alefba
