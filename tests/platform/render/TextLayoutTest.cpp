// Text layout on the real font, no GL needed: wrapping, line breaks, alignment, bad input.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <set>
#include <unistd.h>

#include "platform/render/TextLayout.h"

using namespace eng;

namespace {

// These tests lay out short texts and compare the resulting glyph quads with a known box, then
// load font atlases from good and broken inputs. font() loads one atlas at 40 on first use and
// shares it read-only; it drops the load result, so the first test asserts hasText() before
// measuring. lay() runs one text through TextLayout at size 20 and returns a Laid, whose helpers
// turn quads into line counts and ink edges. Tests that load icons, a distance atlas or a bad path
// use their own FontAtlas, leaving the shared one unchanged.
const FontAtlas& font() {
  static FontAtlas atlas = [] {
    FontAtlas a;
    std::string error;
    a.load(FontAtlas::kDefaultRegular, FontAtlas::kDefaultBold, 40.f, error);
    return a;
  }();
  return atlas;
}

struct Laid {
  std::vector<GlyphQuad> quads;
  Vec2 size;
  // Lines holding glyphs: a glyph's top lies within its line's ascent below the line's top.
  int lines() const {
    // Scales the baked line height to the size 20 that lay() uses, so the two numbers must change
    // together.
    const float lineHeight = font().lineHeight() * 20.f / font().bakePx();
    std::set<int> rows;
    // The box top is at y 100 and y grows upwards, so this is the depth below the top in whole
    // lines. The 0.5 absorbs a glyph poking slightly above the box: a top at 100.3 gives 0.2 and
    // row 0, not row -1.
    for (auto& q : quads) rows.insert(int(std::floor((100.f - q.p1.y + 0.5f) / lineHeight)));
    return int(rows.size());
  }
  // Without quads this stays at 1e9, and right() at -1e9, so the value is an edge only when
  // something was laid out.
  float left() const {
    float x = 1e9f;
    for (auto& q : quads) x = std::min(x, q.p0.x);
    return x;
  }
  float right() const {
    float x = -1e9f;
    for (auto& q : quads) x = std::max(x, q.p1.x);
    return x;
  }
};

Laid lay(std::string_view text, float width, TextAlign align = TextAlign::Left, bool wrap = true) {
  Laid l;
  TextLayout layout;
  LayoutRun run{text};
  TextStyle style{20.f, align, TextVAlign::Top, wrap, 1.f};
  l.size = layout.layout(font(), std::span<const LayoutRun>(&run, 1), {0, 0, width, 100}, style, l.quads);
  return l;
}

}  // namespace

TEST(TextLayout, WrapsAtSpacesBreaksLongWordsAndHonoursLineBreaks) {
  ASSERT_TRUE(font().hasText());
  // Widths are measured from the font instead of written down, so the wrapping rows below still
  // fit if the glyph widths change.
  float oneLine = lay("one two three", 1000).size.x;
  float longestWord = lay("three", 1000).size.x;
  struct Row {
    const char* text;
    float width;
    bool wrap;
    int lines;
  };
  const Row rows[] = {
      {"one two three", 1000, true, 1},
      {"one two three", oneLine * 0.7f, true, 2},
      {"one two three", longestWord + 1, true, 3},  // every word on its own line, no empty line for the spaces
      {"one two three", 1, false, 1},
      {"abcdefghijklmnopqrstuvwxyz", 60, true, 0},  // 0: more than one, broken inside the word
      {"one\ntwo\n\nfour", 1000, true, 3},          // the empty third line holds no glyphs
  };
  for (const Row& r : rows) {
    Laid l = lay(r.text, r.width, TextAlign::Left, r.wrap);
    if (r.lines) {
      EXPECT_EQ(l.lines(), r.lines) << r.text << " in " << r.width;
    } else {
      EXPECT_GT(l.lines(), 1) << r.text;
    }
    // The unwrapped row is meant to run past its width of 1, so only wrapped rows must keep their
    // ink inside, with half a unit of slack.
    if (r.wrap && r.width > 30) {
      EXPECT_LE(l.right(), r.width + 0.5f) << r.text;
    }
  }
  // Three line breaks make four lines, and the empty one still takes up height although lines()
  // cannot see it.
  EXPECT_NEAR(lay("one\ntwo\n\nfour", 1000).size.y, 4 * lay("one", 1000).size.y, 0.01f);
}

TEST(TextLayout, AlignsEachLineInItsBox) {
  Laid left = lay("Score", 200, TextAlign::Left);
  Laid centre = lay("Score", 200, TextAlign::Center);
  Laid right = lay("Score", 200, TextAlign::Right);
  EXPECT_NEAR(left.left(), 0.f, 2.f);
  EXPECT_NEAR(right.right(), 200.f, 2.f);
  // The midpoint of the ink should be half of 200. The slack of 2 covers the gap between a
  // letter's ink and its advance.
  EXPECT_NEAR((centre.left() + centre.right()) * 0.5f, 100.f, 2.f);
}

TEST(TextLayout, BadTextAndMissingFontsAreSafe) {
  // Broken UTF-8 and unknown code points draw as stand-ins, never past the bytes given.
  const char bad[] = {'A', char(0xE2), char(0x82), 'B', char(0xF0), 0};
  // The view ends at the zero, leaving five bytes: A, a three-byte sequence cut after two, B, and
  // a lone lead byte. Each broken sequence counts once, which makes four quads.
  EXPECT_EQ(lay(std::string_view(bad), 1000).quads.size(), 4u);
  EXPECT_EQ(lay("\xE4\xB8\xAD", 1000).quads.size(), 1u);  // a CJK character: '?'
  EXPECT_TRUE(lay("", 100).quads.empty());

  FontAtlas none;
  std::string error;
  EXPECT_FALSE(none.load("/no/such/font.ttf", "", 40.f, error));
  EXPECT_NE(error.find("/no/such/font.ttf"), std::string::npos);
  EXPECT_FALSE(none.hasText());
  EXPECT_GT(none.width(), 0) << "the white block and disc are still there";
  TextLayout layout;
  std::vector<GlyphQuad> out;
  LayoutRun run{"text"};
  // A font without glyphs yields no quads, so callers can lay out text even after a failed load.
  layout.layout(none, std::span<const LayoutRun>(&run, 1), {0, 0, 100, 100}, TextStyle{}, out);
  EXPECT_TRUE(out.empty());
}

TEST(FontAtlas, DistanceAtlasLoadsBothFacesAndRefusesBrokenMetrics) {
  const std::string png = std::string(GAME_ASSET_DIR) + "/fonts/ui-font.png";
  const std::string json = std::string(GAME_ASSET_DIR) + "/fonts/ui-font.json";
  FontAtlas a;
  std::string error;
  ASSERT_TRUE(a.loadDistanceAtlas(png, json, error)) << error;
  EXPECT_TRUE(a.distanceField());
  EXPECT_GT(a.distancePerPx(), 0.f);
  for (FontFace face : {FontFace::Regular, FontFace::Bold}) {
    const Glyph* g = a.glyph('W', face);
    ASSERT_NE(g, nullptr);
    EXPECT_GT(g->right, g->left);
    EXPECT_GT(g->pad, 0.f) << "the field around the ink is kept for outlines";
    // The padding left of the ink must not reach past the texture's left edge at u 0; the tiny
    // negative bound only allows for float rounding.
    EXPECT_GT(g->u0 - g->padU, -1e-6f);
    EXPECT_NE(a.glyph(0x2212, face), nullptr) << "the minus sign of gate amounts";
  }
  EXPECT_NE(a.glyph('W', FontFace::Regular)->advance, a.glyph('W', FontFace::Bold)->advance) << "two faces";
  // Laid out like the coverage fonts: the ink stays inside the box.
  TextLayout layout;
  std::vector<GlyphQuad> quads;
  LayoutRun run{"Study"};
  layout.layout(a, std::span<const LayoutRun>(&run, 1), {0, 0, 200, 50}, TextStyle{30.f, TextAlign::Left}, quads);
  ASSERT_EQ(quads.size(), 5u);
  EXPECT_GE(quads.front().p0.x, -1.f);
  EXPECT_GT(quads.front().pad, 0.f);

  // The process id keeps test runs going on at the same time out of each other's folder.
  auto dir = std::filesystem::temp_directory_path() / ("font-" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  struct Bad {
    const char* what;
    const char* json;
  } bad[] = {{"not JSON", "{"},
             {"wrong atlas size", R"({"bakePx":48,"spread":8,"ascent":40,"descent":10,"lineGap":0,"width":3,"height":3,"regular":[]})"},
             {"glyph outside", R"({"bakePx":48,"spread":8,"ascent":40,"descent":10,"lineGap":0,"width":1024,"height":688,"regular":[[65,1000,0,90,90,0,0,30]]})"},
             {"wrong types", R"({"bakePx":"big","spread":8})"}};
  // Each case fails at a different stage: parsing, the declared 3 by 3 size against the real
  // image, a glyph starting at 1000 and 90 wide that ends at 1090 in a 1024 wide atlas, and a
  // string where a number belongs.
  for (auto& b : bad) {
    // The temporary stream closes at the end of this statement, so the text is on disk before the
    // loader opens the file.
    std::ofstream(dir / "m.json") << b.json;
    FontAtlas kept;
    std::string e;
    // Starting from a working font is what lets the checks below show that a refused load keeps
    // the old glyphs.
    ASSERT_TRUE(kept.load(FontAtlas::kDefaultRegular, "", 20.f, e));
    EXPECT_FALSE(kept.loadDistanceAtlas(png, (dir / "m.json").string(), e)) << b.what;
    EXPECT_FALSE(e.empty()) << b.what;
    EXPECT_FALSE(kept.distanceField()) << b.what << ": the atlas is left as it was";
    EXPECT_NE(kept.glyph('A', FontFace::Regular), nullptr) << b.what;
  }
  std::string e;
  EXPECT_FALSE(a.loadDistanceAtlas((dir / "none.png").string(), json, e));
  std::filesystem::remove_all(dir);
}

TEST(FontAtlas, IconsJoinTheAtlasAndTheGlyphsStillPointAtTheirPixels) {
  FontAtlas a;
  std::string error;
  ASSERT_TRUE(a.loadDistanceAtlas(std::string(GAME_ASSET_DIR) + "/fonts/ui-font.png", std::string(GAME_ASSET_DIR) + "/fonts/ui-font.json", error));
  // Turns a texture coordinate into an index into the one-byte pixels. Width and height are read
  // at each call, so it still works after the atlas has grown.
  auto texel = [&](float u, float v) { return a.pixels()[size_t(v * a.height()) * a.width() + size_t(u * a.width())]; };
  // Copied by value, because the old coordinates are needed after loadIcons() has changed the
  // atlas.
  const Glyph before = *a.glyph('O', FontFace::Bold);
  // Samples a tenth of the way in from v0, near the ring of the O, since its middle is hollow.
  const float um = (before.u0 + before.u1) / 2, vTop = before.v0 + 0.1f * (before.v1 - before.v0);
  const uint8_t ink = texel(um, vTop);
  const Vec2 white = a.whiteUv();
  const int oldHeight = a.height();
  ASSERT_TRUE(a.loadIcons(std::string(GAME_ASSET_DIR) + "/icons", error)) << error;
  EXPECT_GT(a.height(), oldHeight);
  const Glyph after = *a.glyph('O', FontFace::Bold);
  EXPECT_EQ(texel((after.u0 + after.u1) / 2, after.v0 + 0.1f * (after.v1 - after.v0)), ink);
  EXPECT_EQ(texel(a.whiteUv().x, a.whiteUv().y), 255);
  // The same pixel row divided by a larger height gives a smaller v: row 300 is 0.5 of 600 but
  // 0.375 of 800. An unchanged value would mean the coordinates were not rescaled.
  EXPECT_NE(a.whiteUv().y, white.y);
  for (const char* name : {"tick", "cross", "cog", "gem", "key", "sound", "music", "face", "face-happy", "face-angry", "chest", "triangle"}) {
    const Vec4* uv = a.icon(name);
    ASSERT_NE(uv, nullptr) << name;
    EXPECT_GT(uv->w, uv->y);
    EXPECT_LE(uv->w, 1.f);
    // Distance images: the middle of a filled icon is inside (bright), its corner outside (dark).
    if (std::string(name) == "face") {
      EXPECT_GT(texel((uv->x + uv->z) / 2, (uv->y + uv->w) / 2), 200);
      EXPECT_LT(texel(uv->x, uv->y), 60);
    }
  }
  EXPECT_EQ(a.icon("no-such-icon"), nullptr);
  std::string e;
  EXPECT_FALSE(a.loadIcons("/no/such/folder", e));
  EXPECT_FALSE(e.empty());
}
