// A GL ES context for device tests: a hidden window on SDL's offscreen driver (no display needed), one
// renderer and one small offscreen target shared by the tests. Tests skip when no context can be made.
#pragma once
#include <gtest/gtest.h>

#include <cstdlib>
#include <glm/gtx/string_cast.hpp>
#include <memory>
#include <string>

#include "platform/backend/desktop/DesktopWindow.h"
#include "platform/render/Renderer.h"

namespace eng::test {

inline constexpr int kWidth = 120, kHeight = 200;

struct Gl {
  std::unique_ptr<DesktopWindow> window;
  std::unique_ptr<Renderer> renderer;
  OffscreenTarget target;
  std::string error;

  static Gl& get() {
    static Gl gl;
    return gl;
  }
  Gl() {
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    WindowConfig wc;
    wc.hidden = true;
    wc.vsync = false;
    wc.width = wc.height = 64;
    window = DesktopWindow::open(wc, error);
    if (window) renderer = Renderer::create(RendererConfig{}, error);
    if (renderer && !target.create(kWidth, kHeight, error)) renderer.reset();
  }
  Image draw(const SceneFrame& frame, FrameStats* stats = nullptr) {
    FrameStats s = renderer->render(frame, target.target());
    if (stats) *stats = s;
    return readPixels(target.target());
  }
};

#define REQUIRE_GL()                                                    \
  ::eng::test::Gl& gl = ::eng::test::Gl::get();                         \
  if (!gl.renderer) GTEST_SKIP() << "no GL ES context: " << gl.error

// A pixel by position from the bottom-left, as the UI and the pointer count.
inline Vec4 pixelAt(const Image& img, int x, int yUp) {
  const uint8_t* p = img.at(x, img.height - 1 - yUp);
  return Vec4(p[0], p[1], p[2], p[3]);
}

inline bool near(const Vec4& px, const Vec4& want255, float tol = 3.f) {
  for (int i = 0; i < 3; ++i)
    if (std::abs(px[i] - want255[i]) > tol) return false;
  return true;
}

inline int differingPixels(const Image& a, const Image& b) {
  int n = 0;
  for (size_t i = 0; i + 3 < a.rgba.size(); i += 4)
    n += a.rgba[i] != b.rgba[i] || a.rgba[i + 1] != b.rgba[i + 1] || a.rgba[i + 2] != b.rgba[i + 2];
  return n;
}

}  // namespace eng::test
