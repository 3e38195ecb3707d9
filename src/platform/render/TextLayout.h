// Lays text runs out in a box: greedy word wrap, explicit line breaks, horizontal and vertical alignment.
#pragma once
#include <span>
#include <string_view>
#include <vector>

#include "platform/core/Math.h"
#include "platform/render/FontAtlas.h"
#include "platform/ui/UiText.h"

namespace eng {

// A rectangle in pixels (or local text units), origin bottom-left, y up.
struct Rect {
  float x = 0, y = 0, w = 0, h = 0;
};

enum class TextVAlign : uint8_t { Top, Middle, Bottom };

// A stretch of text in one look, ready to lay out (rich text's runs resolved against their label).
struct LayoutRun {
  std::string_view text;
  Color color{1.f};
  float scale = 1.f;  // of the style's size
  FontFace face = FontFace::Regular;
  bool italic = false;  // slanted, since the atlas holds upright faces only
};

struct TextStyle {
  float size = 32.f;  // font size: ascent plus descent, in pixels (world units for world text)
  TextAlign align = TextAlign::Center;
  TextVAlign valign = TextVAlign::Middle;
  bool wrap = true;
  float lineSpacing = 1.f;
  // Drawn under the glyphs where the atlas holds distances (a coverage atlas draws neither).
  Color outline{0.f, 0.f, 0.f, 0.f};
  Color shadow{0.f, 0.f, 0.f, 0.f};
};

struct GlyphQuad {
  Vec2 p0, p1;    // bottom-left, top-right
  Vec2 uv0, uv1;  // at p0 and p1
  Color color;
  float slantBottom = 0, slantTop = 0;  // x shifts of the bottom and top edges (italic)
  float pad = 0;      // distance atlas: grow the quad by this much on each side to draw the field around the ink
  Vec2 padUv{0.f};    // ... and its texture coordinates by this (u grows right, v grows down)
};

class TextLayout {
 public:
  // Appends one quad per visible glyph; returns the size the text takes. `snap` rounds pens to whole pixels.
  Vec2 layout(const FontAtlas& atlas, std::span<const LayoutRun> runs, const Rect& box, const TextStyle& style,
              std::vector<GlyphQuad>& out, bool snap = true);

 private:
  struct Item {
    const Glyph* glyph;
    uint32_t cp;
    uint16_t run;
    float scale;  // bake pixels to output units
    float advance;
  };
  struct Line {
    size_t begin, end;
    float width, ascent, height;
  };
  std::vector<Item> items_;
  std::vector<Line> lines_;
};

}  // namespace eng
