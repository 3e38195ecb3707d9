/*
 * Makes a framebuffer that can be drawn to without a window, reads a drawn frame back into memory
 * and encodes it as a PNG file. A caller creates an OffscreenTarget, draws into its target(),
 * passes that to readPixels and the result to writePng. The GL parts need a current context;
 * writePng needs none.
 */
#include "platform/render/RenderTarget.h"

#include <GLES3/gl3.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb/stb_image_write.h>

namespace eng {

OffscreenTarget::~OffscreenTarget() { release(); }

// Zeroing the names lets this run again without deleting twice, so create can begin with it and
// the destructor can follow a failed create.
void OffscreenTarget::release() {
  if (fbo_) glDeleteFramebuffers(1, &fbo_);
  if (colour_) glDeleteRenderbuffers(1, &colour_);
  if (depth_) glDeleteRenderbuffers(1, &depth_);
  fbo_ = colour_ = depth_ = 0;
}

bool OffscreenTarget::create(int width, int height, std::string& error) {
  release();
  GLint maxSize = 0;
  glGetIntegerv(GL_MAX_RENDERBUFFER_SIZE, &maxSize);
  // Checked before anything is generated, but after release: a refused size still costs the old
  // buffers.
  if (width <= 0 || height <= 0 || width > maxSize || height > maxSize) {
    error = "offscreen target " + std::to_string(width) + "x" + std::to_string(height) + " is outside 1.." + std::to_string(maxSize);
    return false;
  }
  glGenRenderbuffers(1, &colour_);
  glBindRenderbuffer(GL_RENDERBUFFER, colour_);
  glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, width, height);
  glGenRenderbuffers(1, &depth_);
  glBindRenderbuffer(GL_RENDERBUFFER, depth_);
  glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, width, height);
  glGenFramebuffers(1, &fbo_);
  glBindFramebuffer(GL_FRAMEBUFFER, fbo_);
  glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, colour_);
  glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, depth_);
  GLenum status = glCheckFramebufferStatus(GL_FRAMEBUFFER);
  // Framebuffer 0 is bound again before the status is judged, so success and failure leave the
  // same binding.
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  if (status != GL_FRAMEBUFFER_COMPLETE) {
    error = "offscreen framebuffer incomplete (status " + std::to_string(status) + ")";
    release();
    return false;
  }
  width_ = width;
  height_ = height;
  return true;
}

Image readPixels(const RenderTarget& target) {
  Image img;
  img.width = target.width;
  img.height = target.height;
  img.rgba.resize(size_t(target.width) * target.height * 4);
  glBindFramebuffer(GL_FRAMEBUFFER, target.framebuffer);
  // Keeps GL from padding rows, so it writes exactly the width * height * 4 bytes reserved above.
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadPixels(0, 0, target.width, target.height, GL_RGBA, GL_UNSIGNED_BYTE, img.rgba.data());
  // GL rows start at the bottom; images start at the top.
  size_t row = size_t(target.width) * 4;
  std::vector<uint8_t> tmp(row);
  // Rows swap from both ends inwards; with height 5, 0 swaps with 4, 1 with 3, and row 2 stays.
  for (int y = 0; y < target.height / 2; ++y) {
    uint8_t* a = &img.rgba[size_t(y) * row];
    uint8_t* b = &img.rgba[size_t(target.height - 1 - y) * row];
    std::memcpy(tmp.data(), a, row);
    std::memcpy(a, b, row);
    std::memcpy(b, tmp.data(), row);
  }
  return img;
}

bool writePng(const std::string& path, const Image& image, std::string& error) {
  if (image.width <= 0 || image.height <= 0 || image.rgba.size() != size_t(image.width) * image.height * 4) {
    error = "no image to write to '" + path + "'";
    return false;
  }
  // Encoded in memory and written here, so a short write or a failed close (a full disk, /dev/full) is an
  // error: stb's own file writer does not look at either.
  int len = 0;
  unsigned char* png = stbi_write_png_to_mem(image.rgba.data(), image.width * 4, image.width, image.height, 4, &len);
  if (!png) {
    error = "cannot encode the picture for '" + path + "'";
    return false;
  }
  std::FILE* f = std::fopen(path.c_str(), "wb");
  // Saved at once, as later library calls may change errno.
  int why = errno;
  bool ok = f != nullptr;
  if (ok && std::fwrite(png, 1, size_t(len), f) != size_t(len)) ok = false, why = errno;
  // Closes even after a short write, but keeps the first error as the reason.
  if (f && std::fclose(f) != 0 && ok) ok = false, why = errno;
  STBIW_FREE(png);
  if (!ok) error = "cannot write '" + path + "': " + std::strerror(why ? why : EIO);
  return ok;
}

}  // namespace eng
