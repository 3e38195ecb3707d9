/*
 * Fills one 8-bit texture with what the UI draws from and answers glyph and icon lookups on it.
 * Glyphs come either from load, which bakes TTF files, or from loadDistanceAtlas, which copies a
 * finished image; both size pixels_ and have makeShapeRegions draw the white block and disc in
 * rows reserved under the glyphs. loadIcons has to follow one of them, because it appends rows to
 * the existing texture while both loads reassign pixels_. Texture coordinates are stored as
 * fractions of the full height, so adding rows means rescaling those already stored.
 */
#include "platform/render/FontAtlas.h"

#include <cmath>
#include <cstdio>
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>

#include <nlohmann/json.hpp>

#include "platform/render/ImageFile.h"

#define STB_TRUETYPE_IMPLEMENTATION
#include <stb/stb_truetype.h>

namespace eng {

namespace {
constexpr int kAtlasWidth = 1024;
// Must be at least kDiscSize, the taller of the two shapes drawn in these rows.
constexpr int kShapeRows = 64;
constexpr int kWhiteSize = 8;
constexpr int kDiscSize = 48;
const int* const kExtra = kFontExtraCodepoints;
constexpr int kExtraCount = int(std::size(kFontExtraCodepoints));

bool readFile(const std::string& path, std::vector<unsigned char>& out) {
  std::ifstream f(path, std::ios::binary);
  if (!f) return false;
  out.assign(std::istreambuf_iterator<char>(f), {});
  return !out.empty();
}
}  // namespace

// The caller guarantees i < n, as the first byte is read unchecked. E2 82 AC: the lead byte
// announces 2 more and gives 2, then (2 << 6) | 0x02 = 0x82, then (0x82 << 6) | 0x2C = 0x20AC.
uint32_t nextCodepoint(const char* s, size_t n, size_t& i) {
  auto b = uint8_t(s[i++]);
  if (b < 0x80) return b;
  int extra = b >= 0xF0 ? 3 : b >= 0xE0 ? 2 : b >= 0xC0 ? 1 : -1;
  if (extra < 0 || b >= 0xF8) return 0xFFFD;
  uint32_t cp = b & (0x3F >> extra);
  for (int k = 0; k < extra; ++k) {
    // The offending byte is not consumed, so the next call starts on it and a valid character
    // after a cut-off sequence survives.
    if (i >= n || (uint8_t(s[i]) & 0xC0) != 0x80) return 0xFFFD;
    cp = (cp << 6) | (uint8_t(s[i++]) & 0x3F);
  }
  return cp;
}

// Everything is parsed into locals first; members change only once no check can fail any more.
bool FontAtlas::loadDistanceAtlas(const std::string& pngPath, const std::string& metricsPath, std::string& error) {
  ImagePixels image;
  if (!readImage(pngPath, 1, image, error)) return false;
  nlohmann::json meta;
  {
    std::ifstream f(metricsPath);
    // With exceptions off, a missing or malformed file gives a discarded value, which the next
    // check catches.
    meta = nlohmann::json::parse(f, nullptr, false);
  }
  if (meta.is_discarded() || !meta.is_object()) return error = "cannot read font metrics '" + metricsPath + "'", false;
  FaceGlyphs faces[2];
  bool has[2] = {false, false};
  float bake = 0, spread = 0, asc = 0, desc = 0, gap = 0;
  try {
    bake = meta.at("bakePx").get<float>();
    spread = meta.at("spread").get<float>();
    asc = meta.at("ascent").get<float>();
    desc = meta.at("descent").get<float>();
    gap = meta.at("lineGap").get<float>();
    if (!(bake > 0.f) || !(spread > 0.f) || meta.at("width").get<int>() != image.width || meta.at("height").get<int>() != image.height)
      return error = "font metrics '" + metricsPath + "' do not match its atlas", false;
    // Coordinates are divided by the final height, shape rows included: a 448-row image becomes a
    // 512-row texture.
    const float w = float(image.width), h = float(image.height + kShapeRows);
    const char* names[2] = {"regular", "bold"};
    for (int f = 0; f < 2; ++f) {
      if (!meta.contains(names[f])) continue;
      FaceGlyphs& g = faces[f];
      g.latin.assign(224, Glyph{});
      for (const auto& e : meta.at(names[f])) {
        auto cp = e.at(0).get<uint32_t>();
        float x = e.at(1).get<float>(), y = e.at(2).get<float>(), bw = e.at(3).get<float>(), bh = e.at(4).get<float>();
        float xo = e.at(5).get<float>(), yo = e.at(6).get<float>(), adv = e.at(7).get<float>();
        if (x < 0 || y < 0 || x + bw > image.width || y + bh > image.height) return error = "a glyph lies outside the atlas in '" + metricsPath + "'", false;
        Glyph gl{};
        gl.advance = adv;
        // The baked box carries `spread` pixels of field on every side. A box no larger than that
        // has no ink, as for a space, and keeps only its advance.
        if (bw > 2 * spread && bh > 2 * spread) {
          // The box and its texture coordinates are the ink's; the field around it is drawn by growing both by `pad`.
          gl.pad = spread;
          gl.padU = spread / w;
          gl.padV = spread / h;
          gl.u0 = (x + spread) / w;
          gl.v0 = (y + spread) / h;
          gl.u1 = (x + bw - spread) / w;
          gl.v1 = (y + bh - spread) / h;
          // With spread 8, xo -7 and bw 40, the ink runs from 1 to 25: 24 pixels, which is 40 less
          // the field on both sides.
          gl.left = xo + spread;
          // The metrics count y downwards from the baseline and Glyph counts it upwards, hence the
          // sign: yo -30 with spread 8 gives a top of 22.
          gl.top = -(yo + spread);
          gl.right = xo + bw - spread;
          gl.bottom = -(yo + bh - spread);
        }
        if (cp >= 32 && cp < 256) g.latin[cp - 32] = gl;
        else g.extra.push_back({cp, gl});
      }
      has[f] = true;
    }
  } catch (const nlohmann::json::exception& e) {
    return error = "bad font metrics '" + metricsPath + "': " + e.what(), false;
  }
  width_ = image.width;
  height_ = image.height + kShapeRows;
  pixels_.assign(size_t(width_) * height_, 0);
  std::copy(image.pixels.begin(), image.pixels.end(), pixels_.begin());
  for (int f = 0; f < 2; ++f) {
    faces_[f] = std::move(faces[f]);
    hasFace_[f] = has[f];
  }
  bakePx_ = bake;
  ascent_ = asc;
  descent_ = desc;
  lineGap_ = gap;
  // Set before makeShapeRegions, which reads it to choose how the disc is encoded.
  distance_ = true;
  // The value climbs 128 steps of 255 over `spread` pixels: a spread of 8 gives 16 / 255, about
  // 0.063 per bake pixel.
  distancePerPx_ = (128.f / spread) / 255.f;
  makeShapeRegions(image.height);
  return true;
}

// Messages are appended to `error` and the result is whether it is still empty, so it must be
// empty on entry. One unreadable face does not stop the other from being baked.
bool FontAtlas::load(const std::string& regularPath, const std::string& boldPath, float bakePx, std::string& error) {
  bakePx_ = bakePx;
  distance_ = false;
  distancePerPx_ = 0;
  const std::string* paths[2] = {&regularPath, &boldPath};
  std::vector<unsigned char> data[2];
  stbtt_fontinfo info[2];
  for (int f = 0; f < 2; ++f) {
    // stbtt_fontinfo keeps pointing into the file bytes, so `data` has to live as long as `info`
    // is used.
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
    // The packer is told of fontRows only, which keeps glyphs out of the shape rows. With no
    // usable font nothing is packed, `fitted` stays true and the smallest size is kept.
    if (hasText() && stbtt_PackBegin(&pc, pixels_.data(), width_, fontRows, width_, 1, nullptr)) {
      // Glyphs are rendered at twice the horizontal resolution for smoother placement; their
      // offsets and advances remain in bake pixels.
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
          // stb offsets count y downwards, so they are negated for the y-up box.
          return Glyph{float(c.x0) / width_, float(c.y0) / height_, float(c.x1) / width_, float(c.y1) / height_,
                       c.xoff, -c.yoff, c.xoff2, -c.yoff2, c.xadvance};
        };
        // An earlier, smaller attempt may have left glyphs here whose coordinates belong to
        // another height.
        faces_[f].latin.clear();
        faces_[f].extra.clear();
        for (auto& c : latin) faces_[f].latin.push_back(convert(c));
        for (int k = 0; k < kExtraCount; ++k)
          // A glyph the font lacks packs as an empty box: keep it out so '?' stands in.
          if (stbtt_FindGlyphIndex(&info[f], kExtra[k]) != 0) faces_[f].extra.push_back({uint32_t(kExtra[k]), convert(extra[k])});
      }
      stbtt_PackEnd(&pc);
    }
    // The next size clears pixels_ and packs both faces afresh.
    if (!fitted) continue;
    makeShapeRegions(fontRows);
    break;
  }

  // Both faces share one set of line metrics, taken from the regular face when it loaded.
  const stbtt_fontinfo* metrics = hasFace_[0] ? &info[0] : hasFace_[1] ? &info[1] : nullptr;
  if (metrics) {
    int asc, desc, gap;
    stbtt_GetFontVMetrics(metrics, &asc, &desc, &gap);
    float scale = stbtt_ScaleForPixelHeight(metrics, bakePx);
    ascent_ = asc * scale;
    // Font files give the descent as a negative number below the baseline; descent_ is kept
    // positive.
    descent_ = -desc * scale;
    lineGap_ = gap * scale;
  } else {
    // Without a font the line height still comes to bakePx, so layout has something to work with.
    ascent_ = bakePx * 0.8f;
    descent_ = bakePx * 0.2f;
    lineGap_ = 0;
  }
  return error.empty();
}

// Needs pixels_, width_, height_ and distance_ already set. `top` is the first row under the
// glyphs.
void FontAtlas::makeShapeRegions(int top) {
  for (int y = 0; y < kWhiteSize; ++y)
    for (int x = 0; x < kWhiteSize; ++x) pixels_[size_t(top + y) * width_ + x] = 255;
  // The middle of the block, four texels from its edges, so filtering reads only white.
  whiteUv_ = {(kWhiteSize * 0.5f) / width_, (top + kWhiteSize * 0.5f) / height_};
  // A disc filling its square. As coverage: a one-pixel soft edge, bilinear filtering keeps it smooth when
  // scaled. As distance: 128 on the rim, rising to 255 at the centre, so it stays sharp at any size.
  const int x0 = 2 * kWhiteSize;
  const float r = kDiscSize * 0.5f - 0.5f;
  for (int y = 0; y < kDiscSize; ++y)
    for (int x = 0; x < kDiscSize; ++x) {
      float dx = x + 0.5f - kDiscSize * 0.5f, dy = y + 0.5f - kDiscSize * 0.5f;
      // Signed distance to the rim, positive inside. At d = 0 both encodings give 128; as
      // coverage, half a pixel further in is already 255 and half a pixel out is 0.
      float d = r - std::sqrt(dx * dx + dy * dy);
      float a = distance_ ? clamp01((128.f + d * (127.f / r)) / 255.f) : clamp01(d + 0.5f);
      pixels_[size_t(top + y) * width_ + x0 + x] = uint8_t(std::lround(a * 255));
    }
  discUv_ = {float(x0) / width_, float(top) / height_, float(x0 + kDiscSize) / width_, float(top + kDiscSize) / height_};
}

// Keeps stored coordinates on the same texels after the height changes; `factor` is old height
// over new. Growing from 576 to 720 rows gives 0.8, so row 288 goes from 0.5 to 0.4, which is 288
// / 720. Horizontal coordinates stay, as the width is fixed.
void FontAtlas::rescaleV(float factor) {
  for (FaceGlyphs& f : faces_) {
    auto scale = [&](Glyph& g) {
      g.v0 *= factor;
      g.v1 *= factor;
      g.padV *= factor;
    };
    for (Glyph& g : f.latin) scale(g);
    for (auto& e : f.extra) scale(e.second);
  }
  whiteUv_.y *= factor;
  discUv_.y *= factor;
  discUv_.w *= factor;
  for (auto& i : icons_) {
    i.second.y *= factor;
    i.second.w *= factor;
  }
}

bool FontAtlas::loadIcons(const std::string& dir, std::string& error) {
  std::vector<std::pair<std::string, ImagePixels>> images;
  std::error_code ec;
  std::vector<std::filesystem::path> files;
  for (auto it = std::filesystem::directory_iterator(dir, ec); !ec && it != std::filesystem::directory_iterator(); it.increment(ec))
    if (it->path().extension() == ".png") files.push_back(it->path());
  if (ec) return error = "cannot read icons in '" + dir + "'", false;
  // Directory order is unspecified; sorting makes the layout repeatable.
  std::sort(files.begin(), files.end());
  for (const auto& f : files) {
    ImagePixels img;
    std::string e;
    if (readImage(f.string(), 1, img, e) && img.width > 0 && img.width <= width_) images.push_back({f.stem().string(), std::move(img)});
    else error += (error.empty() ? "" : "; ") + (e.empty() ? "icon '" + f.string() + "' is too wide" : e);
  }
  if (images.empty() || width_ <= 0) return error.empty();
  // Shelves below what is there, one pixel apart.
  int x = 0, y = height_, shelf = 0;
  std::vector<std::pair<int, int>> at;
  for (auto& [name, img] : images) {
    // At width 1024, a 48-wide icon at x = 1000 starts a new shelf below the tallest icon of this
    // one. Icons wider than the texture were dropped above, so one always fits at x = 0.
    if (x + img.width > width_) {
      x = 0;
      y += shelf + 1;
      shelf = 0;
    }
    at.push_back({x, y});
    x += img.width + 1;
    shelf = std::max(shelf, img.height);
  }
  const int newHeight = y + shelf;
  const int oldHeight = height_;
  // Rows are stored one after another and the width is unchanged, so growing at the end leaves the
  // old rows in place.
  pixels_.resize(size_t(width_) * newHeight, 0);
  height_ = newHeight;
  // Must run before the new icons are added: theirs are computed from the new height and would
  // otherwise be scaled twice.
  rescaleV(float(oldHeight) / float(newHeight));
  for (size_t i = 0; i < images.size(); ++i) {
    const ImagePixels& img = images[i].second;
    auto [ix, iy] = at[i];
    for (int r = 0; r < img.height; ++r)
      std::copy_n(&img.pixels[size_t(r) * img.width], img.width, &pixels_[size_t(iy + r) * width_ + ix]);
    // Half a texel in, so filtering never reads a neighbour.
    icons_.push_back({images[i].first, Vec4((ix + 0.5f) / width_, (iy + 0.5f) / height_, (ix + img.width - 0.5f) / width_,
                                            (iy + img.height - 0.5f) / height_)});
  }
  return error.empty();
}

// The pointer leads into icons_, so a later loadIcons can invalidate it.
const Vec4* FontAtlas::icon(const std::string& name) const {
  for (auto& i : icons_)
    if (i.first == name) return &i.second;
  return nullptr;
}

// Looks in this one face without any fallback. Latin code points index directly ('A', 65, is entry
// 33); the short extra list is searched.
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
  // The fallback is for a whole missing face; a code point lacking in a loaded face becomes '?'
  // rather than being sought in the other.
  if (!hasFace_[f]) f = 1 - f;
  if (const Glyph* g = find(codepoint, f)) return g;
  return codepoint == '?' ? nullptr : find('?', f);
}

}  // namespace eng
