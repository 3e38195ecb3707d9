// The UI overlay of one frame as one vertex list over one texture (the font atlas with its white block and
// disc): shapes, fills and text in screen pixels, origin bottom-left, y up, drawn in the order given.
#pragma once
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "platform/core/Math.h"
#include "platform/render/TextLayout.h"

namespace eng {

struct UiVertex {
  float x, y, u, v;
  uint32_t rgba;  // bytes r, g, b, a in memory order
  // Distance atlas: the texture value drawn as the shape's edge, and extra softness (0..1 units).
  float edge = 0.5f, soft = 0.f;
};

// How much a distance-atlas text's outline and shadow grow the glyphs, in bake pixels, and where the shadow
// falls as a fraction of the font size.
constexpr float kTextOutlinePx = 5.f;
constexpr float kTextShadowPx = 6.f;
constexpr float kTextShadowDrop = 0.08f;

uint32_t packColor(const Color& c);

class UiBatch {
 public:
  explicit UiBatch(const FontAtlas& atlas) : atlas_(&atlas) {}

  void clear() { vertices_.clear(); }
  const std::vector<UiVertex>& vertices() const { return vertices_; }
  const FontAtlas& atlas() const { return *atlas_; }

  void rect(const Rect& r, const Color& c);
  // Corners are quarter discs from the atlas, so they come out smooth without multisampling.
  void roundedRect(const Rect& r, float radius, const Color& c);
  void disc(const Rect& r, const Color& c);
  // A part of the atlas (u0, v0 at its top, u1, v1) stretched over the rect.
  void image(const Rect& r, const Vec4& uv, const Color& c);
  // `fill` is clamped to 0..1; the kept part starts at the left edge (or the right).
  void fillHorizontal(const Rect& r, float fill, const Color& c, bool fromRight = false);
  void fillVertical(const Rect& r, float fill, const Color& c, bool fromTop = false);
  // A pie sweep from `startDeg` (90 = top), clockwise or not, covering `fill` of the turn, clipped to the rect.
  void fillRadial(const Rect& r, float fill, const Color& c, float startDeg = 90.f, bool clockwise = true);
  Vec2 text(const Rect& box, std::span<const LayoutRun> runs, const TextStyle& style);
  Vec2 text(const Rect& box, std::string_view text, const Color& c, const TextStyle& style);
  // The ink of the last text drawn (glyph boxes, without outline and shadow); w = 0 when it had no glyphs.
  Rect lastInk() const { return lastInk_; }

 private:
  void quad(Vec2 p0, Vec2 p1, Vec2 uv0, Vec2 uv1, uint32_t rgba);
  void glyph(const GlyphQuad& g, Vec2 shift, uint32_t rgba, float edge, float soft);
  void triangle(Vec2 a, Vec2 b, Vec2 c, uint32_t rgba);

  const FontAtlas* atlas_;
  std::vector<UiVertex> vertices_;
  TextLayout layout_;
  std::vector<GlyphQuad> glyphs_;
  Rect lastInk_;
};

}  // namespace eng
