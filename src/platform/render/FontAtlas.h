// Glyphs of the UI fonts in one 8-bit texture, with a white block and a disc in the same texture so images,
// text and particles can share one draw call. The texture holds either coverage (fonts baked from TTF files
// at start) or signed distances (the atlas tools/fontbake made), where 128 is the outline and brighter is
// inside; a distance atlas scales cleanly and gives outlines and shadows from the same glyphs.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "platform/core/Math.h"

namespace eng {

struct Glyph {
  float u0, v0, u1, v1;        // atlas texture coordinates, v0 at the glyph's top
  float left, top, right, bottom;  // box relative to the pen on the baseline, bake pixels, y up
  float advance;
  float pad = 0;  // distance atlas: the field around the ink box, bake pixels (and in u, v below)
  float padU = 0, padV = 0;
};

enum class FontFace : uint8_t { Regular, Bold };

// Punctuation and signs beyond Latin-1 that game texts use; both atlas kinds carry them.
inline constexpr int kFontExtraCodepoints[] = {0x2013, 0x2014, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2026,
                                               0x20AC, 0x2190, 0x2192, 0x2212, 0x2605, 0x2713, 0xFFFD};

class FontAtlas {
 public:
  static constexpr const char* kDefaultRegular = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
  static constexpr const char* kDefaultBold = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf";

  // Bakes the fonts at `bakePx`. An unreadable font gives false with a message; the atlas still has its
  // white block and disc, and text in that face falls back to the other face or draws nothing.
  bool load(const std::string& regularPath, const std::string& boldPath, float bakePx, std::string& error);
  // Reads a distance atlas (ui-font.png and ui-font.json as tools/fontbake writes them). On failure the
  // atlas is left as it was and false comes back with a message.
  bool loadDistanceAtlas(const std::string& pngPath, const std::string& metricsPath, std::string& error);
  bool distanceField() const { return distance_; }
  // Adds every PNG in `dir` (greyscale distance images, as tools/icongen draws them) below the glyphs, by
  // file name without its extension. Unreadable files are skipped and named in `error`.
  bool loadIcons(const std::string& dir, std::string& error);
  // An icon's texture rectangle (u0, v0 at its top, u1, v1), or null.
  const Vec4* icon(const std::string& name) const;
  // Distance atlas: texture value change per bake pixel of distance (0..1 units).
  float distancePerPx() const { return distancePerPx_; }

  // Null for a code point the fonts lack ('?' is tried before giving up).
  const Glyph* glyph(uint32_t codepoint, FontFace face) const;
  float bakePx() const { return bakePx_; }
  float ascent() const { return ascent_; }    // above the baseline, bake pixels
  float descent() const { return descent_; }  // below the baseline, positive
  float lineHeight() const { return ascent_ + descent_ + lineGap_; }
  bool hasText() const { return hasFace_[0] || hasFace_[1]; }

  int width() const { return width_; }
  int height() const { return height_; }
  const std::vector<uint8_t>& pixels() const { return pixels_; }
  Vec2 whiteUv() const { return whiteUv_; }
  Vec4 discUv() const { return discUv_; }  // u0, v0, u1, v1

 private:
  struct FaceGlyphs {
    std::vector<Glyph> latin;  // code points 32..255
    std::vector<std::pair<uint32_t, Glyph>> extra;
  };
  const Glyph* find(uint32_t cp, int face) const;
  void makeShapeRegions(int top);

  int width_ = 0, height_ = 0;
  std::vector<uint8_t> pixels_;
  FaceGlyphs faces_[2];
  bool hasFace_[2] = {false, false};
  float bakePx_ = 0, ascent_ = 0, descent_ = 0, lineGap_ = 0;
  void rescaleV(float factor);
  std::vector<std::pair<std::string, Vec4>> icons_;
  bool distance_ = false;
  float distancePerPx_ = 0;
  Vec2 whiteUv_{0.f};
  Vec4 discUv_{0.f};
};

// Next code point of UTF-8 text at `i` (advanced); malformed bytes read as U+FFFD.
uint32_t nextCodepoint(const char* s, size_t n, size_t& i);

}  // namespace eng
