// Where a frame is drawn: the window's framebuffer (0) or an offscreen one; and reading it back as an image.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace eng {

struct RenderTarget {
  unsigned framebuffer = 0;
  int width = 0, height = 0;  // the frame's own pixels: the screen the game lays out
  // The framebuffer pixels it covers, when the frame is scaled to a window of another size (0: the same).
  int viewportWidth = 0, viewportHeight = 0;
};

// A colour and depth framebuffer of its own, for screenshots and tests with no window to show.
class OffscreenTarget {
 public:
  OffscreenTarget() = default;
  ~OffscreenTarget();
  OffscreenTarget(const OffscreenTarget&) = delete;
  OffscreenTarget& operator=(const OffscreenTarget&) = delete;

  bool create(int width, int height, std::string& error);
  RenderTarget target() const { return {fbo_, width_, height_}; }

 private:
  void release();
  unsigned fbo_ = 0, colour_ = 0, depth_ = 0;
  int width_ = 0, height_ = 0;
};

struct Image {
  int width = 0, height = 0;
  std::vector<uint8_t> rgba;  // top row first
  const uint8_t* at(int x, int y) const { return &rgba[(size_t(y) * width + x) * 4]; }  // y from the top
};

// Reads the target's colour back (rows flipped to top-first).
Image readPixels(const RenderTarget& target);
bool writePng(const std::string& path, const Image& image, std::string& error);

}  // namespace eng
