#include "activities/ink_judge.h"

#include <algorithm>
#include <cmath>

namespace alefba {

InkLine::InkLine(std::vector<Vec2> points) : points_(std::move(points)) {
  arc_.reserve(points_.size());
  float s = 0;
  for (size_t i = 0; i < points_.size(); ++i) {
    if (i) s += (points_[i] - points_[i - 1]).Length();
    arc_.push_back(s);
  }
}

Vec2 InkLine::At(float s) const {
  if (points_.empty()) return {};
  if (s <= 0) return points_.front();
  auto it = std::upper_bound(arc_.begin(), arc_.end(), s);
  if (it == arc_.end()) return points_.back();
  size_t i = size_t(it - arc_.begin());
  float span = arc_[i] - arc_[i - 1];
  float t = span > 0 ? (s - arc_[i - 1]) / span : 0;
  return points_[i - 1] + (points_[i] - points_[i - 1]) * t;
}

InkLine::Hit InkLine::Nearest(Vec2 p, float lo, float hi) const {
  Hit best;
  if (points_.empty()) return best;
  lo = std::max(0.f, lo);
  hi = std::min(Length(), hi);
  if (points_.size() == 1 || hi <= lo) {
    float s = std::clamp(lo, 0.f, Length());
    return {s, (At(s) - p).Length()};
  }
  for (size_t i = 0; i + 1 < points_.size(); ++i) {
    float s0 = arc_[i], s1 = arc_[i + 1];
    if (s1 < lo || s0 > hi) continue;
    float span = s1 - s0;
    float t0 = span > 0 ? std::max(0.f, (lo - s0) / span) : 0;
    float t1 = span > 0 ? std::min(1.f, (hi - s0) / span) : 0;
    Vec2 a = points_[i], d = points_[i + 1] - points_[i];
    float dd = d.x * d.x + d.y * d.y;
    float t = dd > 0 ? ((p.x - a.x) * d.x + (p.y - a.y) * d.y) / dd : 0;
    t = std::clamp(t, t0, t1);
    float dist = (a + d * t - p).Length();
    if (dist < best.distance) best = {s0 + span * t, dist};
  }
  return best;
}

float InkLine::FarthestWithin(Vec2 p, float radius, float lo, float hi) const {
  float best = -1;
  lo = std::max(0.f, lo);
  hi = std::min(Length(), hi);
  for (size_t i = 0; i + 1 < points_.size(); ++i) {
    float s0 = arc_[i], s1 = arc_[i + 1], span = s1 - s0;
    if (s1 < lo || s0 > hi || span <= 0) continue;
    // Where the segment runs within `radius` of p: |a + d t - p| <= radius.
    Vec2 a = points_[i] - p, d = points_[i + 1] - points_[i];
    float A = d.x * d.x + d.y * d.y, B = 2 * (a.x * d.x + a.y * d.y);
    float C = a.x * a.x + a.y * a.y - radius * radius;
    float disc = B * B - 4 * A * C;
    if (disc < 0) continue;
    float t = std::min((-B + std::sqrt(disc)) / (2 * A), std::min(1.f, (hi - s0) / span));
    float t0 = std::max((-B - std::sqrt(disc)) / (2 * A), std::max(0.f, (lo - s0) / span));
    if (t < t0) continue;
    best = std::max(best, s0 + span * t);
  }
  return best;
}

InkBand InkBand::For(float inkWidth, float strictness) {
  if (!std::isfinite(strictness)) strictness = 0.85f;
  strictness = std::clamp(strictness, 0.6f, 0.95f);
  // A child's wobble on top of the ink's own half width: a third of the ink by default, down
  // to a fifth for strict parents and up to more than half for easy ones.
  float wobble = std::max(0.f, 0.3f + 1.2f * (0.85f - strictness));
  InkBand b;
  b.halfWidth = inkWidth * (0.5f + wobble);
  b.startTolerance = b.halfWidth * 1.5f;
  b.endTolerance = inkWidth * 0.4f;
  b.offLimit = inkWidth;
  return b;
}

bool InkJudge::NearStart(const InkLine& line, const InkBand& band, Vec2 p) {
  return !line.Empty() && (line.At(0) - p).Length() <= band.startTolerance;
}

bool InkJudge::Begin(const InkLine* line, const InkBand& band, Vec2 p) {
  line_ = nullptr;
  if (!line || !NearStart(*line, band, p)) return false;
  line_ = line;
  band_ = band;
  last_ = p;
  off_ = 0;
  travelled_ = 0;
  // Credit only what lies under the finger near the start, never a leap along the line.
  InkLine::Hit h = line->Nearest(p, 0, band.startTolerance);
  covered_ = h.distance <= band.halfWidth ? h.arc : 0;
  return true;
}

bool InkJudge::Done() const {
  // A press near the end of a short stroke is within reach of its start: only a finger that
  // moved along the ink writes it.
  return line_ && covered_ >= line_->Length() - band_.endTolerance &&
         travelled_ >= 0.4f * line_->Length();
}

InkJudge::Verdict InkJudge::Move(Vec2 p) {
  if (!line_) return Verdict::Lost;
  if (Done()) return Verdict::Done;
  // Small steps, so a fast finger cannot skip over the part of the line between two frames.
  Vec2 from = last_;
  float length = (p - from).Length();
  float stepLength = std::max(1e-4f, band_.halfWidth / 3);
  int steps = std::max(1, int(std::ceil(length / stepLength)));
  steps = std::min(steps, 4096);
  for (int i = 1; i <= steps; ++i) {
    Vec2 q = from + (p - from) * (float(i) / float(steps));
    last_ = q;
    Verdict v = Step(q, length / float(steps));
    if (v != Verdict::Following) return v;
  }
  return Verdict::Following;
}

InkJudge::Verdict InkJudge::Step(Vec2 q, float length) {
  const float band = band_.halfWidth;
  const float ahead = band;
  // On the ink anywhere along what was reached counts as in the band (going back over it is
  // no fault), but only the stretch just around the reached point moves it on: a loop that
  // comes back near its start gains nothing from the start.
  bool inBand = line_->Nearest(q, 0, covered_ + ahead).distance <= band;
  if (inBand) {
    off_ = 0;
    travelled_ += length;
    InkLine::Hit local = line_->Nearest(q, covered_ - 2 * band, covered_ + ahead);
    if (local.distance <= band) {
      // Where the line runs back over itself (up a tooth and down again) the finger is as
      // near the way back as the way up: the farther of near-equals goes on.
      float slack = std::min(band, local.distance + 0.12f * band);
      float far = line_->FarthestWithin(q, slack, covered_ - 2 * band, covered_ + ahead);
      covered_ = std::max({covered_, local.arc, far});
    }
    return Done() ? Verdict::Done : Verdict::Following;
  }
  off_ += length;
  return off_ > band_.offLimit ? Verdict::Lost : Verdict::Following;
}

}  // namespace alefba
