#include "platform/render/FontAtlas.h"

#include <cmath>
#include <cstdio>
#include <fstream>
#include <iterator>

#define STB_TRUETYPE_IMPLEMENTATION
#include <stb/stb_truetype.h>

namespace eng {

namespace {
constexpr int kAtlasWidth = 1024;
constexpr int kShapeRows = 64;
constexpr int kWhiteSize = 8;
constexpr int kDiscSize = 48;
// Punctuation and signs beyond Latin-1 that game texts use.
const int kExtra[] = {0x2013, 0x2014, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2026, 0x20AC, 0x2190, 0x2192, 0x2605, 0x2713, 0xFFFD};
constexpr int kExtraCount = int(sizeof(kExtra) / sizeof(kExtra[0]));

bool readFile(const std::string& path, std::vector<unsigned char>& out) {
  std::ifstream f(path, std::ios::binary);
  if (!f) return false;
  out.assign(std::istreambuf_iterator<char>(f), {});
  return !out.empty();
}
}  // namespace

uint32_t nextCodepoint(const char* s, size_t n, size_t& i) {
  auto b = uint8_t(s[i++]);
  if (b < 0x80) return b;
  int extra = b >= 0xF0 ? 3 : b >= 0xE0 ? 2 : b >= 0xC0 ? 1 : -1;
  if (extra < 0 || b >= 0xF8) return 0xFFFD;
  uint32_t cp = b & (0x3F >> extra);
  for (int k = 0; k < extra; ++k) {
    if (i >= n || (uint8_t(s[i]) & 0xC0) != 0x80) return 0xFFFD;
    cp = (cp << 6) | (uint8_t(s[i++]) & 0x3F);
  }
  return cp;
}

bool FontAtlas::load(const std::string& regularPath, const std::string& boldPath, float bakePx, std::string& error) {
  bakePx_ = bakePx;
  const std::string* paths[2] = {&regularPath, &boldPath};
  std::vector<unsigned char> data[2];
  stbtt_fontinfo info[2];
  for (int f = 0; f < 2; ++f) {
    hasFace_[f] = !paths[f]->empty() && readFile(*paths[f], data[f]) && stbtt_InitFont(&info[f], data[f].data(), stbtt_GetFontOffsetForIndex(data[f].data(), 0));
    if (!hasFace_[f] && !paths[f]->empty()) error += (error.empty() ? "" : "; ") + ("cannot read font '" + *paths[f] + "'");
  }

  // Try a small atlas first; grow when the glyphs do not fit.
  for (int fontRows : {512, 1024, 2048}) {
    width_ = kAtlasWidth;
    height_ = fontRows + kShapeRows;
    pixels_.assign(size_t(width_) * height_, 0);
    bool fitted = true;
    stbtt_pack_context pc;
    if (hasText() && stbtt_PackBegin(&pc, pixels_.data(), width_, fontRows, width_, 1, nullptr)) {
      stbtt_PackSetOversampling(&pc, 2, 1);
      for (int f = 0; f < 2 && fitted; ++f) {
        if (!hasFace_[f]) continue;
        stbtt_packedchar latin[224], extra[kExtraCount];
        stbtt_pack_range ranges[2] = {};
        ranges[0].font_size = bakePx;
        ranges[0].first_unicode_codepoint_in_range = 32;
        ranges[0].num_chars = 224;
        ranges[0].chardata_for_range = latin;
        ranges[1].font_size = bakePx;
        ranges[1].array_of_unicode_codepoints = const_cast<int*>(kExtra);
        ranges[1].num_chars = kExtraCount;
        ranges[1].chardata_for_range = extra;
        fitted = stbtt_PackFontRanges(&pc, data[f].data(), 0, ranges, 2) != 0;
        auto convert = [&](const stbtt_packedchar& c) {
          return Glyph{float(c.x0) / width_, float(c.y0) / height_, float(c.x1) / width_, float(c.y1) / height_,
                       c.xoff, -c.yoff, c.xoff2, -c.yoff2, c.xadvance};
        };
        faces_[f].latin.clear();
        faces_[f].extra.clear();
        for (auto& c : latin) faces_[f].latin.push_back(convert(c));
        for (int k = 0; k < kExtraCount; ++k)
          // A glyph the font lacks packs as an empty box: keep it out so '?' stands in.
          if (stbtt_FindGlyphIndex(&info[f], kExtra[k]) != 0) faces_[f].extra.push_back({uint32_t(kExtra[k]), convert(extra[k])});
      }
      stbtt_PackEnd(&pc);
    }
    if (!fitted) continue;
    makeShapeRegions(fontRows);
    break;
  }

  const stbtt_fontinfo* metrics = hasFace_[0] ? &info[0] : hasFace_[1] ? &info[1] : nullptr;
  if (metrics) {
    int asc, desc, gap;
    stbtt_GetFontVMetrics(metrics, &asc, &desc, &gap);
    float scale = stbtt_ScaleForPixelHeight(metrics, bakePx);
    ascent_ = asc * scale;
    descent_ = -desc * scale;
    lineGap_ = gap * scale;
  } else {
    ascent_ = bakePx * 0.8f;
    descent_ = bakePx * 0.2f;
    lineGap_ = 0;
  }
  return error.empty();
}

void FontAtlas::makeShapeRegions(int top) {
  for (int y = 0; y < kWhiteSize; ++y)
    for (int x = 0; x < kWhiteSize; ++x) pixels_[size_t(top + y) * width_ + x] = 255;
  whiteUv_ = {(kWhiteSize * 0.5f) / width_, (top + kWhiteSize * 0.5f) / height_};
  // A disc filling its square with a one-pixel soft edge; bilinear filtering keeps it smooth when scaled.
  const int x0 = 2 * kWhiteSize;
  const float r = kDiscSize * 0.5f - 0.5f;
  for (int y = 0; y < kDiscSize; ++y)
    for (int x = 0; x < kDiscSize; ++x) {
      float dx = x + 0.5f - kDiscSize * 0.5f, dy = y + 0.5f - kDiscSize * 0.5f;
      float a = clamp01(r - std::sqrt(dx * dx + dy * dy) + 0.5f);
      pixels_[size_t(top + y) * width_ + x0 + x] = uint8_t(std::lround(a * 255));
    }
  discUv_ = {float(x0) / width_, float(top) / height_, float(x0 + kDiscSize) / width_, float(top + kDiscSize) / height_};
}

const Glyph* FontAtlas::find(uint32_t cp, int face) const {
  if (!hasFace_[face]) return nullptr;
  const FaceGlyphs& g = faces_[face];
  if (cp >= 32 && cp < 256) return g.latin.empty() ? nullptr : &g.latin[cp - 32];
  for (auto& e : g.extra)
    if (e.first == cp) return &e.second;
  return nullptr;
}

const Glyph* FontAtlas::glyph(uint32_t codepoint, FontFace face) const {
  int f = int(face);
  if (!hasFace_[f]) f = 1 - f;
  if (const Glyph* g = find(codepoint, f)) return g;
  return codepoint == '?' ? nullptr : find('?', f);
}

}  // namespace eng
