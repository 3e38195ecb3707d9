/*
 * Lays text out in three passes over scratch lists that are reused between calls. The runs are
 * first flattened into items with scaled advances, then the items are cut into lines, and last
 * each line is measured and its visible glyphs are appended to the caller's list, which is not
 * cleared. Text taller than the box runs past it, as nothing is clipped.
 */
#include "platform/render/TextLayout.h"

#include <algorithm>
#include <cmath>

namespace eng {

namespace {
constexpr float kItalicSlant = 0.2f;  // x per unit of height above the baseline
}

Vec2 TextLayout::layout(const FontAtlas& atlas, std::span<const LayoutRun> runs, const Rect& box, const TextStyle& style,
                        std::vector<GlyphQuad>& out, bool snap) {
  items_.clear();
  lines_.clear();
  const float bake = std::max(atlas.bakePx(), 1.f);
  const float unit = style.size / bake;  // output units per bake pixel at scale 1
  for (size_t r = 0; r < runs.size(); ++r) {
    const LayoutRun& run = runs[r];
    float sc = unit * std::max(run.scale, 0.f);
    for (size_t i = 0; i < run.text.size();) {
      uint32_t cp = nextCodepoint(run.text.data(), run.text.size(), i);
      // Dropping the carriage return makes a CR LF pair a single break.
      if (cp == '\r') continue;
      if (cp == '\t') cp = ' ';
      const Glyph* g = cp == '\n' ? nullptr : atlas.glyph(cp, run.face);
      // A line break or a missing glyph stays as an item with no width, so indices still match the
      // text order.
      items_.push_back({g, cp, uint16_t(r), sc, g ? g->advance * sc : 0.f});
    }
  }
  if (items_.empty()) return {0.f, 0.f};

  // Greedy wrap at spaces; a word longer than the box breaks where it overflows.
  auto pushLine = [&](size_t b, size_t e) { lines_.push_back({b, e, 0, 0, 0}); };
  // SIZE_MAX means the current line has no space to break at.
  size_t start = 0, lastSpace = SIZE_MAX;
  float x = 0;
  for (size_t i = 0; i < items_.size(); ++i) {
    const Item& it = items_[i];
    if (it.cp == '\n') {
      pushLine(start, i);
      start = i + 1;
      x = 0;
      lastSpace = SIZE_MAX;
      continue;
    }
    // Spaces may hang over the edge, and i > start leaves at least one item on a line, so even a
    // box of no width makes progress.
    if (style.wrap && it.cp != ' ' && i > start && x + it.advance > box.w + 1e-3f) {
      if (lastSpace != SIZE_MAX) {
        pushLine(start, lastSpace);
        start = lastSpace + 1;
      } else {
        pushLine(start, i);
        start = i;
      }
      lastSpace = SIZE_MAX;
      x = 0;
      // Recounts what moved down: with advances of 10 and a box of 45, "ab cd" breaks at d, and c
      // already takes 10 of the new line.
      for (size_t k = start; k < i; ++k) x += items_[k].advance;
    }
    if (it.cp == ' ') lastSpace = i;
    x += it.advance;
  }
  pushLine(start, items_.size());

  float total = 0, widest = 0;
  for (Line& l : lines_) {
    size_t e = l.end;
    while (e > l.begin && items_[e - 1].cp == ' ') --e;  // trailing spaces take no room
    float maxScale = 0;
    for (size_t k = l.begin; k < l.end; ++k) {
      if (k < e) l.width += items_[k].advance;
      maxScale = std::max(maxScale, items_[k].scale);
    }
    // A blank line has no items to measure and takes the style's own size.
    if (maxScale == 0) maxScale = unit;
    l.ascent = atlas.ascent() * maxScale;
    l.height = atlas.lineHeight() * maxScale * style.lineSpacing;
    total += l.height;
    widest = std::max(widest, l.width);
  }

  // The top of the first line. Centred, a 40 high block in a box from 0 to 100 starts at 70 and
  // ends at 30.
  float top = style.valign == TextVAlign::Top      ? box.y + box.h
              : style.valign == TextVAlign::Bottom ? box.y + total
                                                   : box.y + (box.h + total) * 0.5f;
  auto round = [&](float v) { return snap ? std::round(v) : v; };
  for (const Line& l : lines_) {
    // Only the baseline and the line's start are rounded; top and the advances stay exact, so
    // rounding does not add up.
    float baseline = round(top - l.ascent);
    float pen = style.align == TextAlign::Left    ? box.x
                : style.align == TextAlign::Right ? box.x + box.w - l.width
                                                  : box.x + (box.w - l.width) * 0.5f;
    pen = round(pen);
    for (size_t k = l.begin; k < l.end; ++k) {
      const Item& it = items_[k];
      if (it.glyph && it.glyph->right > it.glyph->left) {
        const Glyph& g = *it.glyph;
        const LayoutRun& run = runs[it.run];
        // The shift grows with height above the baseline: a top edge 30 up moves 6 right, and a
        // descender's bottom moves left.
        float slant = run.italic ? kItalicSlant : 0.f;
        out.push_back({{pen + g.left * it.scale, baseline + g.bottom * it.scale},
                       {pen + g.right * it.scale, baseline + g.top * it.scale},
                       {g.u0, g.v1},
                       {g.u1, g.v0},
                       run.color,
                       slant * g.bottom * it.scale,
                       slant * g.top * it.scale,
                       g.pad * it.scale,
                       {g.padU, g.padV}});
      }
      pen += it.advance;
    }
    top -= l.height;
  }
  return {widest, total};
}

}  // namespace eng
