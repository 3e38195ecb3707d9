// The UI overlay drawn from the scene's widgets: images, fills, control looks, text; and screenshots.
#include <cstdio>
#include <filesystem>
#include <functional>

#define STB_IMAGE_IMPLEMENTATION
#include <stb/stb_image.h>

#include "GlTest.h"
#include "platform/engine/Engine.h"
#include "platform/engine/EngineRegistration.h"
#include "platform/render/SceneReader.h"
#include "platform/scene/Scene.h"
#include "platform/ui/Controls.h"
#include "platform/ui/UiImage.h"
#include "platform/ui/UiRect.h"
#include "platform/ui/UiText.h"
#include "platform/view/Camera.h"

using namespace eng;
using namespace eng::test;

namespace {

// An engine with a black-backed main camera, made anew for each case so that no element of an
// earlier one is drawn. Only the renderer and its target are shared.
struct UiScene {
  UiScene() : engine(config()) {
    SceneObject& cam = engine.scene().create("Camera");
    cam.setTag("MainCamera");
    cam.add<Camera>().background = {0, 0, 0, 1};
  }
  static EngineConfig config() {
    // Registered here because config() runs while the engine member is being initialised, ahead of
    // the constructor body that adds a Camera. It runs for every UiScene, so repeated registration
    // must do no harm.
    registerEngineTypes();
    EngineConfig c;
    c.screenWidth = kWidth;
    c.screenHeight = kHeight;
    c.memoryStore = true;
    return c;
  }
  // An element covering x 20..100, y 40..160 of the 120 x 200 screen.
  SceneObject& element(const char* name) {
    SceneObject& o = engine.scene().create(name);
    auto& r = o.add<UiRect>();
    // Both anchors sit in the bottom-left corner, so the offsets below are plain screen pixels:
    // left and bottom, then right and top, a box of 80 x 120.
    r.setAnchors({0, 0}, {0, 0});
    r.setOffsets({20, 40}, {100, 160});
    return o;
  }
  // The element passed as pressed is drawn as held down; null means that nothing is.
  Image draw(Gl& gl, const SceneObject* pressed = nullptr) {
    SceneFrame frame;
    reader.read(engine, frame, gl.renderer->ui(), pressed);
    return gl.draw(frame);
  }
  Engine engine;
  SceneReader reader;
};

// near() leaves alpha out, so only the three zeros count.
const Vec4 kBlack{0, 0, 0, 255};

}  // namespace

TEST(UiRender, ImagesAndFillsCoverTheirPixels) {
  REQUIRE_GL();
  struct Row {
    const char* name;
    std::function<void(SceneObject&)> make;
    std::vector<Vec2> covered;
    Vec4 colour;
    std::vector<Vec2> clear;
  };
  auto fill = [](FillMethod m, float f) {
    // The returned function outlives this call, so it has to hold the method and the amount by
    // copy.
    return [=](SceneObject& o) {
      auto& img = o.add<FillImage>();
      img.color = {0, 1, 0, 1};
      img.method = m;
      img.setFill(f);
    };
  };
  // The box runs over x 20..100 and y 40..160 with its middle at (60, 100). Half a horizontal fill
  // ends at 20 + 0.5 * 80 = 60, half a vertical one at 40 + 0.5 * 120 = 100, and the probes stand
  // 2 pixels to either side. Half a turn clockwise from the top covers the right side, a quarter
  // only its upper part.
  const Row rows[] = {
      {"image", [](SceneObject& o) { o.add<UiImage>().color = {1, 0, 0, 1}; }, {{21, 41}, {60, 100}, {99, 159}}, {255, 0, 0, 255},
       {{19, 100}, {101, 100}, {60, 39}, {60, 161}}},
      {"half-clear tint", [](SceneObject& o) { o.add<UiImage>().color = {0, 0, 1, 0.5f}; }, {{60, 100}}, {0, 0, 127.5f, 255}, {{10, 10}}},
      {"horizontal fill 0.5", fill(FillMethod::Horizontal, 0.5f), {{22, 100}, {58, 100}}, {0, 255, 0, 255}, {{62, 100}, {98, 100}}},
      {"vertical fill 0.5", fill(FillMethod::Vertical, 0.5f), {{60, 42}, {60, 98}}, {0, 255, 0, 255}, {{60, 102}, {60, 158}}},
      {"radial fill 0.5 from the top, clockwise", fill(FillMethod::Radial, 0.5f), {{62, 150}, {98, 100}, {62, 50}}, {0, 255, 0, 255},
       {{58, 150}, {22, 100}, {58, 50}}},
      {"radial fill 0.25", fill(FillMethod::Radial, 0.25f), {{90, 150}}, {0, 255, 0, 255}, {{90, 50}, {30, 150}, {30, 50}}},
      {"fill above 1 is full", fill(FillMethod::Horizontal, 7.f), {{22, 100}, {98, 100}}, {0, 255, 0, 255}, {}},
  };
  for (const Row& r : rows) {
    UiScene s;
    r.make(s.element("Element"));
    Image img = s.draw(gl);
    for (Vec2 p : r.covered)
      EXPECT_TRUE(near(pixelAt(img, int(p.x), int(p.y)), r.colour)) << r.name << " at " << p.x << "," << p.y << ": "
                                                                  << glm::to_string(pixelAt(img, int(p.x), int(p.y)));
    for (Vec2 p : r.clear) EXPECT_TRUE(near(pixelAt(img, int(p.x), int(p.y)), kBlack)) << r.name << " clear at " << p.x << "," << p.y;
  }
}

TEST(UiRender, ButtonsShowPressedAndDisabledLooks) {
  REQUIRE_GL();
  struct Row {
    const char* name;
    bool pressed, interactable;
    float want;  // grey level of a white image
  };
  // The image is white, so the pixel gives the look's factor directly: about 0.75 * 255 = 191 when
  // pressed and 0.3 * 255 = 76.5 when disabled. Disabled wins when both apply.
  const Row rows[] = {{"normal", false, true, 255.f}, {"pressed", true, true, 191.f}, {"disabled", false, false, 76.5f},
                      {"disabled ignores the press", true, false, 76.5f}};
  for (const Row& r : rows) {
    UiScene s;
    SceneObject& o = s.element("Button");
    o.add<UiImage>().color = {1, 1, 1, 1};
    o.add<Button>().interactable = r.interactable;
    Vec4 px = pixelAt(s.draw(gl, r.pressed ? &o : nullptr), 60, 100);
    EXPECT_TRUE(near(px, {r.want, r.want, r.want, 255}, 3.f)) << r.name << ": " << glm::to_string(px);
  }
}

TEST(UiRender, TextDrawsInsideItsBoxOnly) {
  REQUIRE_GL();
  auto inkInside = [](const Image& img, bool inside) {
    int n = 0;
    for (int y = 0; y < kHeight; ++y)
      for (int x = 0; x < kWidth; ++x) {
        // The upper bounds are left out, so exactly the 80 x 120 pixels of the box count as
        // inside.
        bool in = x >= 20 && x < 100 && y >= 40 && y < 160;
        // The tolerance of 1 makes even the faint edge of a letter count as ink, and a coloured
        // letter counts as much as a white one.
        if (in == inside && !near(pixelAt(img, x, y), kBlack, 1.f)) ++n;
      }
    return n;
  };
  for (const char* kind : {"plain", "rich"}) {
    UiScene s;
    SceneObject& o = s.element("Label");
    // RichText is a UiText, so one reference serves both kinds for the rest of the loop.
    UiText& t = std::string(kind) == "plain" ? o.add<UiText>() : o.add<RichText>();
    t.fontSize = 20;
    t.setText(std::string(kind) == "plain" ? "Hello world" : "<b>Hello</b> <color=#ff0000>world</color>");
    Image img = s.draw(gl);
    EXPECT_GT(inkInside(img, true), 40) << kind;
    EXPECT_EQ(inkInside(img, false), 0) << kind << ": wrapped text stays in its box";
    t.setText("");
    EXPECT_EQ(inkInside(s.draw(gl), true), 0) << kind;
  }
  // World text shows in the scene too.
  SceneFrame f;
  f.camera = cameraView({0, 0, 0}, kQuatIdentity, 60.f, float(kWidth) / kHeight, 0.1f, 100.f);
  f.camera.background = {0, 0, 0, 1};
  Image none = gl.draw(f);
  // Put straight into the frame, with no scene or reader involved, 5 units ahead of the camera.
  f.texts.push_back({"Gate", glm::translate(Mat4(1.f), Vec3(0, 0, 5)), 1.f});
  EXPECT_GT(differingPixels(gl.draw(f), none), 40);
}

TEST(UiRender, DistanceFontTextHasItsOutlineAndShadow) {
  REQUIRE_GL();
  RendererConfig rc;
  rc.distanceAtlas = std::string(GAME_ASSET_DIR) + "/fonts/ui-font.png";
  std::string error;
  // A renderer of its own, since the shared one was made with the default settings. It draws into
  // the shared target, which needs the context that REQUIRE_GL made sure of.
  auto sdf = Renderer::create(rc, error);
  ASSERT_TRUE(sdf) << error;
  ASSERT_TRUE(sdf->fonts().distanceField());
  // The wide tolerance of 40 takes in slightly blended pixels. White, black and red lie 255 apart
  // in at least one channel, so no pixel is counted under two of them.
  auto count = [](const Image& img, const Vec4& want) {
    int n = 0;
    for (int y = 0; y < kHeight; ++y)
      for (int x = 0; x < kWidth; ++x) n += near(pixelAt(img, x, y), want, 40.f);
    return n;
  };
  const Vec4 white{255, 255, 255, 255}, ink{0, 0, 0, 255}, red{255, 0, 0, 255};
  for (bool outlined : {false, true}) {
    UiScene s;
    // Red sets the background apart from both the white letters and the black rim, which would be
    // lost on black.
    s.engine.scene().find("Camera")->get<Camera>()->background = {1, 0, 0, 1};
    SceneObject& o = s.element("Label");
    auto& t = o.add<UiText>();
    t.fontSize = 40;
    t.bold = true;
    t.setText("Go");
    if (outlined) t.outline = t.shadow = {0, 0, 0, 1};
    SceneFrame frame;
    s.reader.read(s.engine, frame, sdf->ui());
    // Drawn by hand rather than through UiScene::draw, which would use the shared renderer and its
    // fonts.
    sdf->render(frame, gl.target.target());
    Image img = readPixels(gl.target.target());
    EXPECT_GT(count(img, white), 60) << outlined;
    if (outlined) EXPECT_GT(count(img, ink), 60) << "a dark rim round light letters";
    else EXPECT_EQ(count(img, ink), 0);
    EXPECT_GT(count(img, red), kWidth * kHeight / 2) << "the rest of the screen is the background";
  }
}

TEST(Screenshot, PngRoundTripsSizeAndPixels) {
  Image img;
  img.width = 7;
  img.height = 5;
  // No two pixels are alike and the sides differ, so swapped sides or flipped rows would show. The
  // largest values, 6 * 30 = 180 and 4 * 50 = 200, still fit a byte.
  for (int y = 0; y < img.height; ++y)
    for (int x = 0; x < img.width; ++x) img.rgba.insert(img.rgba.end(), {uint8_t(x * 30), uint8_t(y * 50), 200, 255});
  auto path = (std::filesystem::temp_directory_path() / "render_roundtrip.png").string();
  std::string error;
  ASSERT_TRUE(writePng(path, img, error)) << error;
  int w = 0, h = 0, n = 0;
  // Asking for 4 channels makes the buffer 7 * 5 * 4 = 140 bytes, the length of img.rgba, which
  // the comparison below relies on.
  unsigned char* back = stbi_load(path.c_str(), &w, &h, &n, 4);
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(w, 7);
  EXPECT_EQ(h, 5);
  EXPECT_TRUE(std::equal(img.rgba.begin(), img.rgba.end(), back));
  // The buffer belongs to the caller and has to go back through stb's own release function.
  stbi_image_free(back);
  std::filesystem::remove(path);

  EXPECT_FALSE(writePng("/nonexistent-dir/x.png", img, error));
  EXPECT_NE(error.find("/nonexistent-dir/x.png"), std::string::npos);
  // An image without pixels is refused even where the path can be written.
  EXPECT_FALSE(writePng(path, Image{}, error));
}

TEST(Screenshot, ReadsTheFrameBackTopRowFirst) {
  REQUIRE_GL();
  SceneFrame f;
  f.camera.background = {0, 0, 0, 1};
  // The UI counts y from the bottom, so y 190..200 is the top edge, while Image::at counts rows
  // from the top. A picture read back upside down would have the yellow in row 199 and fail both
  // checks.
  gl.renderer->ui().rect({0, kHeight - 10.f, 10, 10}, {1, 1, 0, 1});  // the top-left corner
  Image img = gl.draw(f);
  ASSERT_EQ(img.width, kWidth);
  ASSERT_EQ(img.height, kHeight);
  EXPECT_EQ(img.at(0, 0)[0], 255);
  EXPECT_EQ(img.at(0, 0)[1], 255);
  EXPECT_EQ(img.at(0, kHeight - 1)[0], 0);
  EXPECT_EQ(img.at(0, 0)[3], 255) << "screenshots are opaque";
}
