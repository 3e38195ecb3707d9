/*
 * Turns shapes and text into one triangle list that samples a single atlas. Solid shapes point all
 * their corners at the atlas's white spot, so the vertex colour alone shows and they can mix
 * freely with glyphs and icons in one list. Since vertices are only appended, the order of calls
 * is the order of drawing. text() lays its runs out into a scratch list first, then emits the
 * glyphs in one or more passes.
 */
#include "platform/render/UiBatch.h"

#include <algorithm>
#include <cmath>

namespace eng {

namespace {
constexpr float kPi = 3.14159265358979f;
}

uint32_t packColor(const Color& c) {
  // Clamping first keeps a value above 1 from spilling into the next channel's byte; 0.5 becomes
  // 128.
  auto b = [](float v) { return uint32_t(std::lround(clamp01(v) * 255.f)); };
  return b(c.r) | (b(c.g) << 8) | (b(c.b) << 16) | (b(c.a) << 24);
}

// uv0 belongs to p0 and uv1 to p1. Both triangles run counterclockwise when p0 is the bottom-left
// corner.
void UiBatch::quad(Vec2 p0, Vec2 p1, Vec2 uv0, Vec2 uv1, uint32_t rgba) {
  UiVertex a{p0.x, p0.y, uv0.x, uv0.y, rgba}, b{p1.x, p0.y, uv1.x, uv0.y, rgba};
  UiVertex c{p1.x, p1.y, uv1.x, uv1.y, rgba}, d{p0.x, p1.y, uv0.x, uv1.y, rgba};
  vertices_.insert(vertices_.end(), {a, b, c, a, c, d});
}

void UiBatch::triangle(Vec2 a, Vec2 b, Vec2 c, uint32_t rgba) {
  Vec2 w = atlas_->whiteUv();
  vertices_.insert(vertices_.end(), {UiVertex{a.x, a.y, w.x, w.y, rgba}, UiVertex{b.x, b.y, w.x, w.y, rgba},
                                     UiVertex{c.x, c.y, w.x, w.y, rgba}});
}

void UiBatch::rect(const Rect& r, const Color& c) {
  if (c.a <= 0.f || r.w <= 0.f || r.h <= 0.f) return;
  Vec2 w = atlas_->whiteUv();
  quad({r.x, r.y}, {r.x + r.w, r.y + r.h}, w, w, packColor(c));
}

void UiBatch::disc(const Rect& r, const Color& c) {
  if (c.a <= 0.f || r.w <= 0.f || r.h <= 0.f) return;
  Vec4 d = atlas_->discUv();
  // The atlas's v grows downwards while y grows up, so the bottom edge takes d.w and the top edge
  // d.y.
  quad({r.x, r.y}, {r.x + r.w, r.y + r.h}, {d.x, d.w}, {d.z, d.y}, packColor(c));
}

void UiBatch::image(const Rect& r, const Vec4& uv, const Color& c) {
  if (c.a <= 0.f || r.w <= 0.f || r.h <= 0.f) return;
  quad({r.x, r.y}, {r.x + r.w, r.y + r.h}, {uv.x, uv.w}, {uv.z, uv.y}, packColor(c));
}

void UiBatch::roundedRect(const Rect& r, float radius, const Color& c) {
  // Limits the radius so opposite corners cannot overlap: a 100 x 40 rect asked for 30 gets 20. A
  // negative size makes the radius negative and ends in rect(), which draws nothing.
  radius = std::min({radius, r.w * 0.5f, r.h * 0.5f});
  if (radius < 0.5f) return rect(r, c);
  if (c.a <= 0.f) return;
  uint32_t rgba = packColor(c);
  Vec2 w = atlas_->whiteUv();
  float x0 = r.x, x1 = r.x + radius, x2 = r.x + r.w - radius, x3 = r.x + r.w;
  float y0 = r.y, y1 = r.y + radius, y2 = r.y + r.h - radius, y3 = r.y + r.h;
  // A full-height middle and two side strips that do not overlap, so a translucent colour is
  // blended once everywhere.
  quad({x1, y0}, {x2, y3}, w, w, rgba);
  quad({x0, y1}, {x1, y2}, w, w, rgba);
  quad({x2, y1}, {x3, y2}, w, w, rgba);
  // Each corner takes the matching quarter of the disc; the disc's centre sits on the inner corner.
  Vec4 d = atlas_->discUv();
  float um = (d.x + d.z) * 0.5f, vm = (d.y + d.w) * 0.5f;
  quad({x0, y0}, {x1, y1}, {d.x, d.w}, {um, vm}, rgba);  // bottom-left: v grows downwards in the atlas
  quad({x2, y0}, {x3, y1}, {um, d.w}, {d.z, vm}, rgba);
  quad({x2, y2}, {x3, y3}, {um, vm}, {d.z, d.y}, rgba);
  quad({x0, y2}, {x1, y3}, {d.x, vm}, {um, d.y}, rgba);
}

void UiBatch::fillHorizontal(const Rect& r, float fill, const Color& c, bool fromRight) {
  // A fill of 0 gives no width, which rect() skips. For 200 pixels at 0.25 the bar is 50 wide,
  // starting at 150 when filled from the right.
  float w = r.w * clamp01(fill);
  rect({fromRight ? r.x + r.w - w : r.x, r.y, w, r.h}, c);
}

void UiBatch::fillVertical(const Rect& r, float fill, const Color& c, bool fromTop) {
  float h = r.h * clamp01(fill);
  rect({r.x, fromTop ? r.y + r.h - h : r.y, r.w, h}, c);
}

void UiBatch::fillRadial(const Rect& r, float fill, const Color& c, float startDeg, bool clockwise) {
  fill = clamp01(fill);
  if (fill <= 0.f || c.a <= 0.f || r.w <= 0.f || r.h <= 0.f) return;
  if (fill >= 1.f) return rect(r, c);
  uint32_t rgba = packColor(c);
  Vec2 centre{r.x + r.w * 0.5f, r.y + r.h * 0.5f};
  float hw = r.w * 0.5f, hh = r.h * 0.5f;
  // The point where a ray from the centre leaves the rect.
  auto edge = [&](float a) {
    Vec2 d{std::cos(a), std::sin(a)};
    // The nearer of the vertical and horizontal sides decides. A ray parallel to a side never
    // meets it, so that distance becomes huge instead of dividing by zero.
    float t = std::min(std::abs(d.x) > 1e-6f ? hw / std::abs(d.x) : 1e30f, std::abs(d.y) > 1e-6f ? hh / std::abs(d.y) : 1e30f);
    return centre + d * t;
  };
  // Angles grow counterclockwise with y up, so a clockwise sweep counts down.
  float dir = clockwise ? -1.f : 1.f;
  float a0 = startDeg * kPi / 180.f, sweep = fill * 2 * kPi;
  // Split the sweep at the rect's corners so each triangle lies along one edge.
  const float cornerAngles[4] = {std::atan2(hh, hw), std::atan2(hh, -hw), std::atan2(-hh, -hw), std::atan2(-hh, hw)};
  // Holds up to four corners and the end of the sweep.
  float marks[6];
  int n = 0;
  for (float ca : cornerAngles) {
    // The angle travelled from the start to this corner, brought into one turn. On a square from
    // 90 degrees clockwise with fill 0.25, the corner at 45 is 45 degrees along and splits the
    // sweep; the one at 135 is 315 along and is left out.
    float rel = std::fmod((ca - a0) * dir, 2 * kPi);
    if (rel < 0) rel += 2 * kPi;
    if (rel > 1e-5f && rel < sweep) marks[n++] = rel;
  }
  for (int i = 1; i < n; ++i)  // at most four marks: an insertion sort
    for (int k = i; k > 0 && marks[k - 1] > marks[k]; --k) std::swap(marks[k - 1], marks[k]);
  // Every mark is below the sweep, so appending it keeps the list sorted.
  marks[n++] = sweep;
  Vec2 p = edge(a0);
  for (int k = 0; k < n; ++k) {
    Vec2 q = edge(a0 + dir * marks[k]);
    // Swapping the outer points keeps the winding counterclockwise in both directions.
    if (clockwise) triangle(centre, q, p, rgba);
    else triangle(centre, p, q, rgba);
    p = q;
  }
}

void UiBatch::glyph(const GlyphQuad& g, Vec2 shift, uint32_t rgba, float edge, float soft) {
  // uv0 sits at p0 (bottom-left, the glyph's lower v); growing the quad moves it left and down the atlas.
  Vec2 p0 = g.p0 - Vec2(g.pad) + shift, p1 = g.p1 + Vec2(g.pad) + shift;
  Vec2 uv0{g.uv0.x - g.padUv.x, g.uv0.y + g.padUv.y}, uv1{g.uv1.x + g.padUv.x, g.uv1.y - g.padUv.y};
  // Italic shifts move the bottom and top edges by different amounts, shearing the quad.
  UiVertex a{p0.x + g.slantBottom, p0.y, uv0.x, uv0.y, rgba, edge, soft}, b{p1.x + g.slantBottom, p0.y, uv1.x, uv0.y, rgba, edge, soft};
  UiVertex c{p1.x + g.slantTop, p1.y, uv1.x, uv1.y, rgba, edge, soft}, d{p0.x + g.slantTop, p1.y, uv0.x, uv1.y, rgba, edge, soft};
  vertices_.insert(vertices_.end(), {a, b, c, a, c, d});
}

Vec2 UiBatch::text(const Rect& box, std::span<const LayoutRun> runs, const TextStyle& style) {
  glyphs_.clear();
  Vec2 size = layout_.layout(*atlas_, runs, box, style, glyphs_);
  // Reset first, so a text without glyphs does not keep the previous one's ink.
  lastInk_ = {};
  if (!glyphs_.empty()) {
    Vec2 lo(1e30f), hi(-1e30f);
    for (const GlyphQuad& g : glyphs_) {
      lo = glm::min(lo, g.p0);
      hi = glm::max(hi, g.p1);
    }
    lastInk_ = {lo.x, lo.y, hi.x - lo.x, hi.y - lo.y};
  }
  if (atlas_->distanceField()) {
    // Shadow first, then the outline, then the letters, each a pass over all glyphs so no letter's outline
    // covers its neighbour.
    const float dpp = atlas_->distancePerPx();
    // An edge value of 0.5 is the letter's own border; lowering it by the growth times dpp draws
    // the border that many bake pixels further out.
    auto under = [&](const Color& c, Vec2 shift, float growPx, float soft) {
      if (!(c.a > 0.f)) return;
      for (const GlyphQuad& g : glyphs_)
        if (g.color.a > 0.f) glyph(g, shift, packColor(Color(Vec3(c), c.a * g.color.a)), 0.5f - growPx * dpp, soft);
    };
    // At size 50 the shadow falls 4 down and 1.6 to the right.
    under(style.shadow, Vec2(style.size * kTextShadowDrop * 0.4f, -style.size * kTextShadowDrop), kTextShadowPx, 2.f * dpp);
    under(style.outline, Vec2(0.f), kTextOutlinePx, 0.f);
  }
  for (const GlyphQuad& g : glyphs_)
    if (g.color.a > 0.f) glyph(g, Vec2(0.f), packColor(g.color), 0.5f, 0.f);
  return size;
}

Vec2 UiBatch::text(const Rect& box, std::string_view text, const Color& c, const TextStyle& style) {
  LayoutRun run{text, c};
  // Needs this-> because the parameter hides the method's name.
  return this->text(box, std::span<const LayoutRun>(&run, 1), style);
}

}  // namespace eng
