// Triangles cut to what SDL's software rasteriser (SDL 2.26) can draw without reading outside a
// texture: it works in 32-bit integers, and a textured triangle whose doubled area (in half
// pixels) times a texel coordinate passes 2^31 wraps and reads far outside the picture.
#pragma once

#include <SDL.h>

#include <vector>

namespace alefba {

// Appends `idx`'s triangles over `v` to `outV`/`outIdx`, clipped to `clip` and, for a texture
// whose larger side is `texels` (0: none), cut along a grid of whole pixels fine enough that
// every piece stays within that bound. Triangles with a coordinate that is not finite are left
// out. The grid is the same for every triangle of a call, so neighbours meet without gaps.
// The indices appended count from the first vertex appended.
void SafeGeometry(const std::vector<SDL_Vertex>& v, const std::vector<int>& idx, SDL_Rect clip,
                  int texels, std::vector<SDL_Vertex>& outV, std::vector<int>& outIdx);

// The grid's cell side for a texture of `texels`: the largest power of two, at most 1024
// pixels, at which a triangle inside a cell keeps its area times a texel coordinate within
// half of the rasteriser's range.
int SafeCellSide(int texels);

}  // namespace alefba
