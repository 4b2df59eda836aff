#include "activities/drag/drage_qollab.h"

#include "activities/drag/drag_pieces.h"
#include "activities/words/game_manager.h"
#include "engine/anim/skeleton.h"
#include "engine/media/audio_source.h"
#include "engine/physics/physics.h"
#include "engine/render/camera.h"

namespace alefba {

namespace {
// How far (in view heights or widths) past the edge of the view a falling piece may go before
// it is brought back.
constexpr float kOutOfView = 0.1f;

bool IsLedge(const std::string& name) {
  return name == "zamin" || name == "1" || name == "2" || name == "3";
}
}  // namespace

void DrageQollab::Declare(Declarer<DrageQollab>& d) {
  d.Field("GM", &DrageQollab::GM)
      .Required()
      .Doc("the page's GameManager, whose CurPuzzleCount a caught piece raises")
      .Field("mivo", &DrageQollab::mivo)
      .Field("pop", &DrageQollab::pop)
      .Field("lastbox", &DrageQollab::lastbox)
      .Field("newbox", &DrageQollab::newbox)
      .Field("bubble", &DrageQollab::bubble)
      .Field("snd", &DrageQollab::snd)
      .Field("onDrag", &DrageQollab::onDrag)
      .Op("GoToNormal", &DrageQollab::GoToNormal)
      .Op("win", &DrageQollab::win);
}
ALEFBA_COMPONENT(DrageQollab, "DrageQollab")

std::string DrageQollab::CheckFields() const {
  if (!gameObject()->Get<Body>())
    return "a falling piece needs a Body (kinematic) on its own object";
  auto* c = gameObject()->Get<Collider>();
  if (!c || !c->isTrigger)
    return "a falling piece needs a trigger Collider (\"isTrigger\": true) on its own object";
  return "";
}

void DrageQollab::Start() {
  onDrag = false;
  home_ = gameObject()->transform.position;
}

void DrageQollab::OnPointerDown() {
  if (Caught()) return;
  onDrag = false;
  // Held pieces go where the finger is, not where gravity takes them.
  if (auto* body = gameObject()->Get<Body>()) body->SetType(BodyType::Kinematic);
}

void DrageQollab::OnPointerDrag() {
  if (Caught()) return;
  PlaceAt(*gameObject(), PointerWorldPoint(engine()));
}

void DrageQollab::OnPointerUp() {
  // A piece caught while held stays on its place.
  if (Caught()) return;
  if (mivo) {
    mivo->SetAnimation("sad", true);
    Invoke("GoToNormal", 1.0);
  }
  if (auto* body = gameObject()->Get<Body>()) body->SetType(BodyType::Dynamic);
  onDrag = true;
  if (pop) pop->RendererOn();
  if (bubble) bubble->Play();
}

void DrageQollab::Overlap(Collider& other) {
  if (Caught()) return;
  GameObject& o = *other.gameObject();
  if (o.name == gameObject()->name) {
    // Only a place takes a piece, and only one piece of its name.
    if (!IsPiece(o) && !PlaceTaken(o, *gameObject())) Catch(o);
    return;
  }
  if (onDrag && IsLedge(o.name)) {
    if (bubble) bubble->Stop();
    Rest();
    onDrag = false;
    if (pop) pop->RendererOff();
  }
}

void DrageQollab::Catch(GameObject& place) {
  placedOn_ = &place;
  onDrag = false;
  if (bubble) bubble->Stop();
  PlaceAt(*gameObject(), place.WorldPosition());
  if (auto* c = gameObject()->Get<Collider>()) c->Disable();
  Log("gereftesh");
  if (snd) snd->Play();
  if (lastbox) lastbox->SetActive(false);
  if (newbox) newbox->SetActive(true);
  if (mivo) {
    mivo->SetAnimation("happy", true);
    Invoke("GoToNormal", 1.0);
  }
  Rest();
  if (pop) pop->RendererOff();
  Invoke("win", 1.5);
}

void DrageQollab::Rest() {
  if (auto* body = gameObject()->Get<Body>()) {
    body->SetType(BodyType::Static);  // clears its motion
    body->SetType(BodyType::Kinematic);
  }
}

void DrageQollab::Update() {
  // A piece that falls past everything would be lost for good and the page could not be won:
  // once out of sight it goes back to where it started.
  if (!onDrag || Caught()) return;
  Camera* cam = engine().MainCamera();
  if (!cam) return;
  Vec2 v = cam->WorldToViewportPoint(gameObject()->WorldPosition());
  if (v.y >= -kOutOfView && v.x >= -kOutOfView && v.x <= 1 + kOutOfView) return;
  Rest();
  onDrag = false;
  gameObject()->transform.position = home_;
  if (bubble) bubble->Stop();
  if (pop) pop->RendererOff();
  LogVerbose("piece \"" + gameObject()->Path() + "\" fell out of sight; back at its start");
}

void DrageQollab::GoToNormal() {
  if (mivo) mivo->SetAnimation("normal", true);
}

void DrageQollab::win() { GM->CurPuzzleCount += 1; }

}  // namespace alefba
