// Bakes the UI fonts into one signed-distance atlas (a greyscale PNG) and its glyph metrics (JSON), so the
// game loads finished glyphs at start instead of computing distance fields on every launch.
//   fontbake <output folder> <regular.ttf> <bold.ttf>
// Writes ui-font.png and ui-font.json. A texel holds 128 on the outline and moves by 128/spread per pixel of
// distance (inside brighter), so outlines and shadows up to `spread` pixels wide can be drawn from it.
#include <algorithm>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/render/FontAtlas.h"
#define STB_TRUETYPE_IMPLEMENTATION
#include <stb/stb_truetype.h>
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb/stb_image_write.h>

namespace {

constexpr float kBakePx = 48.f;
constexpr int kSpread = 8;
constexpr int kWidth = 1024;
constexpr int kGap = 1;

struct Baked {
  int cp, w, h, xoff, yoff;
  float advance;
  std::vector<unsigned char> pixels;
  int x = 0, y = 0;
};

bool readFile(const std::string& path, std::vector<unsigned char>& out) {
  std::ifstream f(path, std::ios::binary);
  if (!f) return false;
  out.assign(std::istreambuf_iterator<char>(f), {});
  return !out.empty();
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: fontbake <output folder> <regular.ttf> <bold.ttf>\n");
    return 2;
  }
  const std::string out = argv[1];
  std::vector<std::vector<Baked>> faces(2);
  nlohmann::json meta;
  meta["bakePx"] = kBakePx;
  meta["spread"] = kSpread;
  std::vector<unsigned char> data[2];
  for (int f = 0; f < 2; ++f) {
    stbtt_fontinfo info;
    if (!readFile(argv[2 + f], data[f]) || !stbtt_InitFont(&info, data[f].data(), stbtt_GetFontOffsetForIndex(data[f].data(), 0))) {
      std::fprintf(stderr, "fontbake: cannot read font '%s'\n", argv[2 + f]);
      return 1;
    }
    float scale = stbtt_ScaleForPixelHeight(&info, kBakePx);
    if (f == 0) {
      int asc, desc, gap;
      stbtt_GetFontVMetrics(&info, &asc, &desc, &gap);
      meta["ascent"] = asc * scale;
      meta["descent"] = -desc * scale;
      meta["lineGap"] = gap * scale;
    }
    std::vector<int> cps;
    for (int cp = 32; cp < 256; ++cp)
      if (cp < 127 || cp >= 160) cps.push_back(cp);
    for (int cp : eng::kFontExtraCodepoints) cps.push_back(cp);
    for (int cp : cps) {
      if (cp > 255 && stbtt_FindGlyphIndex(&info, cp) == 0) continue;  // '?' stands in at run time
      int adv, lsb;
      stbtt_GetCodepointHMetrics(&info, cp, &adv, &lsb);
      Baked b{cp, 0, 0, 0, 0, adv * scale, {}};
      unsigned char* sdf = stbtt_GetCodepointSDF(&info, scale, cp, kSpread, 128, 128.f / kSpread, &b.w, &b.h, &b.xoff, &b.yoff);
      if (sdf) {
        b.pixels.assign(sdf, sdf + size_t(b.w) * b.h);
        stbtt_FreeSDF(sdf, nullptr);
      } else {
        b.w = b.h = 0;
      }
      faces[f].push_back(std::move(b));
    }
  }

  // Shelf packing, tallest first.
  std::vector<Baked*> order;
  for (auto& face : faces)
    for (auto& b : face)
      if (b.w > 0) order.push_back(&b);
  std::stable_sort(order.begin(), order.end(), [](const Baked* a, const Baked* b) { return a->h > b->h; });
  int x = 0, y = 0, shelf = 0;
  for (Baked* b : order) {
    if (x + b->w > kWidth) {
      x = 0;
      y += shelf + kGap;
      shelf = 0;
    }
    b->x = x;
    b->y = y;
    x += b->w + kGap;
    shelf = std::max(shelf, b->h);
  }
  int height = y + shelf;
  height = (height + 3) / 4 * 4;
  std::vector<unsigned char> pixels(size_t(kWidth) * height, 0);
  for (Baked* b : order)
    for (int r = 0; r < b->h; ++r) std::copy_n(&b->pixels[size_t(r) * b->w], b->w, &pixels[size_t(b->y + r) * kWidth + b->x]);

  meta["width"] = kWidth;
  meta["height"] = height;
  for (int f = 0; f < 2; ++f) {
    nlohmann::json list = nlohmann::json::array();
    // [code point, x, y, w, h, xoff, yoff, advance]: the box in atlas pixels, its offset from the pen (y down).
    for (auto& b : faces[f]) list.push_back({b.cp, b.x, b.y, b.w, b.h, b.xoff, b.yoff, b.advance});
    meta[f == 0 ? "regular" : "bold"] = list;
  }
  const std::string png = out + "/ui-font.png", json = out + "/ui-font.json";
  if (!stbi_write_png(png.c_str(), kWidth, height, 1, pixels.data(), kWidth)) {
    std::fprintf(stderr, "fontbake: cannot write '%s'\n", png.c_str());
    return 1;
  }
  std::ofstream j(json);
  j << meta.dump() << "\n";
  if (!j) {
    std::fprintf(stderr, "fontbake: cannot write '%s'\n", json.c_str());
    return 1;
  }
  std::printf("fontbake: %s (%d x %d), %s\n", png.c_str(), kWidth, height, json.c_str());
  return 0;
}
