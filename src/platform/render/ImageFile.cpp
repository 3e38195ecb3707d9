/*
 * Decodes a PNG through stb_image into a vector the caller owns, converted to the requested
 * channel count.
 */
#include "platform/render/ImageFile.h"

#define STB_IMAGE_STATIC  // tests bring their own copy
#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_PNG
#define STBI_NO_STDIO_WRAPPERS
#include <stb/stb_image.h>

namespace eng {

bool readImage(const std::string& path, int channels, ImagePixels& out, std::string& error) {
  if (channels != 1 && channels != 4) return error = "readImage: channels must be 1 or 4", false;
  int w = 0, h = 0, n = 0;
  stbi_uc* data = stbi_load(path.c_str(), &w, &h, &n, channels);
  // Both failure paths return before `out` is touched.
  if (!data) return error = "cannot read image '" + path + "': " + (stbi_failure_reason() ? stbi_failure_reason() : "unknown"), false;
  out.width = w;
  out.height = h;
  out.channels = channels;
  // The stored channel count is the requested one; `n`, the file's own, is not needed.
  out.pixels.assign(data, data + size_t(w) * h * channels);
  stbi_image_free(data);
  return true;
}

}  // namespace eng
