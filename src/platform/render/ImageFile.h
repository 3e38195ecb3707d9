// Reading PNG images from disk (font atlas, icons), as 8-bit pixels, rows from the top.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace eng {

struct ImagePixels {
  int width = 0, height = 0, channels = 0;
  std::vector<uint8_t> pixels;
};

// `channels` 1 (grey) or 4 (RGBA): the file is converted to it. False with a message when unreadable.
bool readImage(const std::string& path, int channels, ImagePixels& out, std::string& error);

}  // namespace eng
