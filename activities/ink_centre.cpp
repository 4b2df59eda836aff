#include "activities/ink_centre.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <nlohmann/json.hpp>
#include <ostream>
#include <queue>

namespace alefba {

namespace {
constexpr float kPixelsPerEm = 300;
constexpr float kStepEm = 0.01f;
// A side branch this long is part of the letter (a tooth); shorter ones are the skeleton's
// spurs into the corners of the ink.
constexpr float kBranchEm = 0.09f;
// A skeleton end this near the author's start is where the pen starts (the stroke's tip).
constexpr float kTipEm = 0.12f;

struct Bitmap {
  int w = 0, h = 0;
  std::vector<uint8_t> v;
  uint8_t At(int x, int y) const {
    return x < 0 || y < 0 || x >= w || y >= h ? 0 : v[size_t(y) * w + x];
  }
  void Set(int x, int y, uint8_t b) { v[size_t(y) * w + x] = b; }
};

const int kDx[8] = {0, 1, 1, 1, 0, -1, -1, -1};  // N, NE, E, SE, S, SW, W, NW
const int kDy[8] = {-1, -1, 0, 1, 1, 1, 0, -1};

// Zhang and Suen's thinning: the ink worn down to a line one pixel wide along its middle.
void Thin(Bitmap& b) {
  std::vector<std::pair<int, int>> marks;
  for (bool changed = true; changed;) {
    changed = false;
    for (int pass = 0; pass < 2; ++pass) {
      marks.clear();
      for (int y = 0; y < b.h; ++y)
        for (int x = 0; x < b.w; ++x) {
          if (!b.At(x, y)) continue;
          int p[8], n = 0;
          for (int k = 0; k < 8; ++k) n += p[k] = b.At(x + kDx[k], y + kDy[k]);
          if (n < 2 || n > 6) continue;
          int a = 0;
          for (int k = 0; k < 8; ++k) a += !p[k] && p[(k + 1) % 8];
          if (a != 1) continue;
          // p[0] N, p[2] E, p[4] S, p[6] W.
          if (pass == 0 && (p[0] * p[2] * p[4] || p[2] * p[4] * p[6])) continue;
          if (pass == 1 && (p[0] * p[2] * p[6] || p[0] * p[4] * p[6])) continue;
          marks.push_back({x, y});
        }
      for (auto [x, y] : marks) b.Set(x, y, 0);
      changed |= !marks.empty();
    }
  }
}

float Dot(Vec2 a, Vec2 b) { return a.x * b.x + a.y * b.y; }

// Distance from `p` to the nearest edge of `poly`.
float EdgeDistance(Vec2 p, const std::vector<Vec2>& poly) {
  float best = 1e30f;
  for (size_t i = 0, j = poly.size() - 1; i < poly.size(); j = i++) {
    Vec2 a = poly[j], d = poly[i] - a;
    float dd = Dot(d, d);
    float t = dd > 0 ? std::clamp(Dot(p - a, d) / dd, 0.f, 1.f) : 0;
    best = std::min(best, (a + d * t - p).Length());
  }
  return best;
}

// A skeleton wanders by a pixel or two and bends into corners near its ends: each point moves
// to the middle of the ink straight across the line there (where the ink across is a stroke's
// width, not a junction), and the line is smoothed again.
std::vector<Vec2> Recentred(const GlyphMask& mask, std::vector<Vec2> line) {
  if (line.size() < 3) return line;
  const float step = 0.25f / mask.pixelsPerEm, reach = 0.09f, widest = 0.16f;
  auto ink = [&](Vec2 p) { return mask.Coverage(p) >= 0.5f; };
  std::vector<Vec2> moved = line;
  for (size_t i = 0; i < line.size(); ++i) {
    Vec2 d = line[std::min(i + 1, line.size() - 1)] - line[i ? i - 1 : 0];
    float len = d.Length();
    if (len <= 0 || !ink(line[i])) continue;
    Vec2 n{-d.y / len, d.x / len};
    float lo = 0, hi = 0;
    while (lo > -reach && ink(line[i] + n * (lo - step))) lo -= step;
    while (hi < reach && ink(line[i] + n * (hi + step))) hi += step;
    if (hi - lo >= widest || lo <= -reach || hi >= reach) continue;
    moved[i] = line[i] + n * ((lo + hi) / 2);
  }
  for (size_t i = 1; i + 1 < line.size(); ++i)
    line[i] = (moved[i - 1] + moved[i] * 2 + moved[i + 1]) * 0.25f;
  line.front() = moved.front(), line.back() = moved.back();
  return line;
}

// The last pixels of a skeleton turn into a corner of the stroke's cut end: the line stops a
// little short of both ends, where the middle is still the middle.
std::vector<Vec2> Trimmed(std::vector<Vec2> line) {
  const size_t trim = 3;  // points, 0.01 em apart
  if (line.size() > 4 * trim + 2) line = std::vector<Vec2>(line.begin() + trim, line.end() - trim);
  return line;
}
}  // namespace

std::vector<Vec2> InkCentreLine(const GlyphMask& mask, const InkCentreQuery& q) {
  const TextBitmap& tb = mask.bitmap;
  const float ppem = mask.pixelsPerEm;
  Bitmap b{tb.width, tb.height, std::vector<uint8_t>(size_t(tb.width) * tb.height, 0)};
  auto toEm = [&](int x, int y) {
    return Vec2{(x + 0.5f - b.w / 2.f) / ppem, (b.h / 2.f - y - 0.5f) / ppem};
  };
  for (int y = 0; y < b.h; ++y)
    for (int x = 0; x < b.w; ++x) {
      if (tb.alpha[size_t(y) * b.w + x] < 128) continue;
      Vec2 e = toEm(x, y);
      bool own = InsidePolygon(e, q.region);
      for (auto& ex : q.exclude) own = own && !InsidePolygon(e, ex);
      b.Set(x, y, own);
    }
  Thin(b);

  std::vector<int> index(b.v.size(), -1);
  std::vector<std::pair<int, int>> px;
  for (int y = 0; y < b.h; ++y)
    for (int x = 0; x < b.w; ++x)
      if (b.At(x, y)) {
        index[size_t(y) * b.w + x] = int(px.size());
        px.push_back({x, y});
      }
  if (px.empty()) return {};
  auto neighbours = [&](int i, auto&& fn) {
    auto [x, y] = px[size_t(i)];
    for (int k = 0; k < 8; ++k) {
      int nx = x + kDx[k], ny = y + kDy[k];
      if (nx < 0 || ny < 0 || nx >= b.w || ny >= b.h) continue;
      int j = index[size_t(ny) * b.w + nx];
      if (j >= 0) fn(j, k % 2 ? 1.41421356f : 1.f);
    }
  };
  auto degree = [&](int i) {
    int n = 0;
    neighbours(i, [&](int, float) { ++n; });
    return n;
  };
  std::vector<bool> gone(px.size(), false);

  // The start: the skeleton's tip near the author's start, else its nearest point.
  int start = -1, tip = -1;
  float best = 1e30f, bestTip = kTipEm;
  const float headingLength = q.heading.Length();
  for (int i = 0; i < int(px.size()); ++i) {
    Vec2 at = toEm(px[size_t(i)].first, px[size_t(i)].second);
    float d = (at - q.start).Length();
    if (d < best) best = d, start = i;
    // Only a tip the pen passes the author's start from, and not for a loop (the tip near its
    // start is where it ends).
    bool behind = headingLength > 0 && Dot(q.start - at, q.heading) >= 0.5f * d * headingLength;
    if (q.snapToTip && !q.loop && d < bestTip && behind && degree(i) == 1) bestTip = d, tip = i;
  }
  if (tip >= 0) start = tip;
  if (degree(start) != 1 || q.loop) {
    // What lies behind the pen is not this stroke's way: the ink before a segment that goes on
    // from the one before, or the closing part of a loop, which the pen reaches last.
    Vec2 s = toEm(px[size_t(start)].first, px[size_t(start)].second);
    for (int i = 0; i < int(px.size()); ++i) {
      Vec2 d = toEm(px[size_t(i)].first, px[size_t(i)].second) - s;
      if (headingLength > 0 && d.Length() < 0.1f && d.Length() > 1.5f / ppem &&
          Dot(d, q.heading) < -0.3f * d.Length() * headingLength)
        gone[size_t(i)] = true;
    }
  }

  // Shortest ways from the start along the skeleton.
  std::vector<float> dist(px.size(), 1e30f);
  std::vector<int> parent(px.size(), -1);
  using Item = std::pair<float, int>;
  std::priority_queue<Item, std::vector<Item>, std::greater<>> open;
  dist[size_t(start)] = 0;
  open.push({0, start});
  while (!open.empty()) {
    auto [d, i] = open.top();
    open.pop();
    if (d > dist[size_t(i)]) continue;
    neighbours(i, [&, d = d, i = i](int j, float w) {
      if (gone[size_t(j)] || d + w >= dist[size_t(j)]) return;
      dist[size_t(j)] = d + w;
      parent[size_t(j)] = i;
      open.push({d + w, j});
    });
  }
  int far = start;
  if (q.hasEnd) {
    float reach = 0;
    for (int i = 0; i < int(px.size()); ++i)
      if (dist[size_t(i)] < 1e29f) reach = std::max(reach, dist[size_t(i)]);
    // The reachable skeleton point nearest the author's end, or a tip near it.
    // Only a tip just past the end: a longer one is the skeleton bending into a corner of
    // the region's cut.
    float nearest = 1e30f, nearTip = kTipEm / 2.5f;
    int tipEnd = -1;
    for (int i = 0; i < int(px.size()); ++i) {
      // Not short of half the way: a loop's end lies beside its start.
      if (dist[size_t(i)] >= 1e29f || dist[size_t(i)] < 0.5f * reach) continue;
      float d = (toEm(px[size_t(i)].first, px[size_t(i)].second) - q.end).Length();
      if (d < nearest) nearest = d, far = i;
      if (d < nearTip && degree(i) == 1) nearTip = d, tipEnd = i;
    }
    if (tipEnd >= 0) far = tipEnd;
  } else {
    for (int i = 0; i < int(px.size()); ++i)
      if (dist[size_t(i)] < 1e29f && dist[size_t(i)] > dist[size_t(far)]) far = i;
  }

  std::vector<int> main;
  for (int i = far; i >= 0; i = parent[size_t(i)]) main.push_back(i);
  std::reverse(main.begin(), main.end());
  std::vector<bool> onMain(px.size(), false);
  for (int i : main) onMain[size_t(i)] = true;

  // The tree of shortest ways, parent to children.
  std::vector<std::vector<int>> children(px.size());
  for (int i = 0; i < int(px.size()); ++i)
    if (parent[size_t(i)] >= 0) children[size_t(parent[size_t(i)])].push_back(i);

  std::vector<int> seq;
  const float whole = dist[size_t(far)];
  for (int m : main) {
    seq.push_back(m);
    // Near the ends a side branch is the ink going on into the next stroke, or a spur into the
    // corner where the pen turns.
    if (dist[size_t(m)] / ppem < 0.05f || (whole - dist[size_t(m)]) / ppem < 0.15f) continue;
    for (int c : children[size_t(m)]) {
      if (onMain[size_t(c)]) continue;
      // The farthest leaf of this side branch.
      int lf = c;
      std::vector<int> stack{c};
      while (!stack.empty()) {
        int n = stack.back();
        stack.pop_back();
        if (dist[size_t(n)] > dist[size_t(lf)]) lf = n;
        for (int k : children[size_t(n)]) stack.push_back(k);
      }
      if ((dist[size_t(lf)] - dist[size_t(m)]) / ppem < kBranchEm) continue;
      // A tooth ends in the ink's own tip; a branch that runs to the region's edge is the ink
      // going on into a neighbouring stroke.
      if (EdgeDistance(toEm(px[size_t(lf)].first, px[size_t(lf)].second), q.region) < 0.07f)
        continue;
      std::vector<int> out;
      for (int n = lf; n != m && n >= 0; n = parent[size_t(n)]) out.push_back(n);
      std::reverse(out.begin(), out.end());
      // Up the branch and back down on the same track.
      seq.insert(seq.end(), out.begin(), out.end());
      seq.insert(seq.end(), out.rbegin() + 1, out.rend());
      seq.push_back(m);
    }
  }

  // Pixels to em, smoothed over a few pixels (the tips of branches kept), then evenly spaced.
  std::vector<Vec2> raw;
  for (int i : seq) raw.push_back(toEm(px[size_t(i)].first, px[size_t(i)].second));
  std::vector<Vec2> smooth(raw.size());
  const int k = 3;
  for (size_t i = 0; i < raw.size(); ++i) {
    size_t lo = i >= size_t(k) ? i - k : 0, hi = std::min(raw.size() - 1, i + k);
    Vec2 sum{};
    int n = 0;
    for (size_t j = lo; j <= hi; ++j) sum = sum + raw[j], ++n;
    smooth[i] = sum * (1.f / float(n));
  }
  if (!smooth.empty()) smooth.front() = raw.front(), smooth.back() = raw.back();
  std::vector<Vec2> out{smooth.front()};
  float carried = 0;
  for (size_t i = 1; i < smooth.size(); ++i) {
    Vec2 a = smooth[i - 1], d = smooth[i] - a;
    float len = d.Length(), t = 0;
    while (len - t >= kStepEm - carried) {
      t += kStepEm - carried;
      carried = 0;
      out.push_back(a + d * (t / len));
    }
    carried += len - t;
  }
  if ((out.back() - smooth.back()).Length() > 1e-4f) out.push_back(smooth.back());
  // Twice: the smoothing after the first pass pulls a tight bend a little off again.
  out = Recentred(mask, Recentred(mask, out));
  return q.trimEnds ? Trimmed(std::move(out)) : out;
}

int PrintCentreLines(const std::filesystem::path& letterFile, TextShaper& shaper, std::ostream& out,
                     std::ostream& err) {
  using nlohmann::json;
  std::ifstream in(letterFile);
  json doc = json::parse(in, nullptr, false);
  if (!doc.is_object() || !doc.contains("forms") || !doc["forms"].is_array()) {
    err << "alefba check-content: " << letterFile.string()
        << " is not a letter file ({\"forms\": [...]})\n";
    return 2;
  }
  auto point = [](const json& j, Vec2& v) {
    if (!j.is_array() || j.size() != 2 || !j[0].is_number() || !j[1].is_number()) return false;
    v = {j[0].get<float>(), j[1].get<float>()};
    return std::isfinite(v.x) && std::isfinite(v.y);
  };
  auto polygon = [&](const json& j, std::vector<Vec2>& poly) {
    poly.clear();
    if (!j.is_array() || j.size() < 3 || j.size() > 64) return false;
    for (auto& p : j) {
      Vec2 v;
      if (!point(p, v)) return false;
      poly.push_back(v);
    }
    return true;
  };
  json result = json::object();
  for (auto& form : doc["forms"]) {
    if (!form.is_object() || !form.contains("text") || !form["text"].is_string() ||
        !form.contains("strokes") || !form["strokes"].is_array()) {
      err << "alefba check-content: " << letterFile.string() << ": a form has no text or strokes\n";
      return 2;
    }
    auto mask = GetGlyphMask(shaper, form["text"].get<std::string>(), kPixelsPerEm);
    std::vector<std::vector<Vec2>> dots;
    for (auto& st : form["strokes"]) {
      std::vector<Vec2> r;
      if (st.value("fill", "") == "point" && st.contains("region") && polygon(st["region"], r))
        dots.push_back(r);
    }
    json lines = json::array();
    for (auto& st : form["strokes"]) {
      std::string fill = st.value("fill", "");
      InkCentreQuery q;
      if (!st.contains("region") || !polygon(st["region"], q.region)) {
        err << "alefba check-content: " << letterFile.string() << ": a stroke has no region\n";
        return 2;
      }
      Vec2 from, to, centre;
      if (fill == "linear" && point(st.value("from", json()), from) &&
          point(st.value("to", json()), to)) {
        if (st.value("flip", false)) std::swap(from, to);
        q.start = from;
        q.heading = to - from;
        q.hasEnd = true;
        q.end = to;
      } else if (fill == "radial" && point(st.value("start", json()), q.start) &&
                 point(st.value("centre", json()), centre)) {
        Vec2 r = q.start - centre;
        bool cw = st.value("turn", "cw") == "cw";
        q.heading = cw ? Vec2{r.y, -r.x} : Vec2{-r.y, r.x};
        if (st.contains("sweep") && st["sweep"].is_number()) {
          float sweep = st["sweep"].get<float>();
          if (std::isfinite(sweep) && sweep > 0 && sweep < 360) {
            q.hasEnd = true;
            q.end = centre + Rotate(r, cw ? -sweep : sweep);
            q.loop = sweep >= 270;
          }
        }
      } else {
        Vec2 s;
        if (!point(st.value("start", json()), s)) {
          float x0 = 1e9f, x1 = -1e9f, y0 = 1e9f, y1 = -1e9f;
          for (Vec2 p : q.region)
            x0 = std::min(x0, p.x), x1 = std::max(x1, p.x), y0 = std::min(y0, p.y),
            y1 = std::max(y1, p.y);
          s = {(x0 + x1) / 2, (y0 + y1) / 2};
        }
        lines.push_back(json::array({json::array({double(s.x), double(s.y)})}));
        continue;
      }
      q.exclude = dots;
      json line = json::array();
      for (Vec2 p : InkCentreLine(*mask, q))
        line.push_back(json::array(
            {std::round(double(p.x) * 1000) / 1000, std::round(double(p.y) * 1000) / 1000}));
      lines.push_back(line);
    }
    result[form.value("form", "form")] = lines;
  }
  out << result.dump() << "\n";
  return 0;
}

}  // namespace alefba
