/*
 * Carries a drawn line's colour from its "material" to the LineRenderer on the same object, once
 * on Awake and again after each random pick.
 */
#include "activities/writing/line_renderer_attributes.h"

#include <random>

#include "engine/render/line_renderer.h"

namespace alefba {

void LineRendererAttributes::Declare(Declarer<LineRendererAttributes>& d) {
  d.Field("numberOfPoints", &LineRendererAttributes::numberOfPoints)
      .Range(0, 100000)
      .Field("points", &LineRendererAttributes::points)
      .Field("material", &LineRendererAttributes::material)
      .Doc("the line's colour; plain red when not given")
      .Field("colors", &LineRendererAttributes::colors)
      .Doc("colours a random line colour is drawn from")
      .Op("SetRandomColor", &LineRendererAttributes::SetRandomColor);
}
ALEFBA_COMPONENT(LineRendererAttributes, "LineRendererAttributes")

void LineRendererAttributes::Awake() { ApplyMaterial(); }

void LineRendererAttributes::SetRandomColor() {
  if (colors.empty()) return;
  static std::mt19937 random{std::random_device{}()};
  // Both ends of the distribution are included, hence size() - 1: with 3 colours it gives 0, 1 or
  // 2. On an empty list that would wrap round to a huge index, so the return above has to come
  // first.
  material = colors[std::uniform_int_distribution<size_t>(0, colors.size() - 1)(random)];
  ApplyMaterial();
}

void LineRendererAttributes::ApplyMaterial() {
  if (auto* line = gameObject() ? gameObject()->Get<LineRenderer>() : nullptr)
    line->SetColor(material);
}

}  // namespace alefba
