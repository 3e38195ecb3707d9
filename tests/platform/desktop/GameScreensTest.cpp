// The shipped game rendered offscreen by the runner at four moments: each picture shows something and
// each differs from the others.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <stb/stb_image.h>

namespace fs = std::filesystem;

namespace {

// Pixels are packed three bytes each, without row padding, so rgb holds w * h * 3 bytes.
struct Picture {
  int w = 0, h = 0;
  std::vector<unsigned char> rgb;
};

// A file that cannot be opened gives a picture of 0 x 0, which the caller's size assertions catch.
Picture load(const std::string& file) {
  Picture p;
  int n = 0;
  // The final 3 asks for three channels whatever the file holds; n receives the file's own count
  // and is not needed.
  unsigned char* data = stbi_load(file.c_str(), &p.w, &p.h, &n, 3);
  if (data) {
    p.rgb.assign(data, data + size_t(p.w) * size_t(p.h) * 3);
    stbi_image_free(data);
  }
  return p;
}

// Standard deviation over all colour bytes: the root of the mean square less the squared mean.
// Half the bytes 0 and half 20 give a mean of 10 and a mean square of 200, so the result is 10; an
// even grey gives 0.
double spread(const Picture& p) {
  double sum = 0, sq = 0;
  for (unsigned char c : p.rgb) {
    sum += c;
    sq += double(c) * c;
  }
  double n = double(p.rgb.size());
  // Rounding can push the difference slightly below zero for an even picture, and the root would
  // then be NaN.
  return std::sqrt(std::max(0.0, sq / n - (sum / n) * (sum / n)));
}

// Mean distance between matching bytes, from 0 for equal pictures to 255. Pictures of different
// sizes count as wholly different.
double difference(const Picture& a, const Picture& b) {
  if (a.rgb.size() != b.rgb.size()) return 255.0;
  double d = 0;
  for (size_t i = 0; i < a.rgb.size(); ++i) d += std::abs(int(a.rgb[i]) - int(b.rgb[i]));
  return d / double(a.rgb.size());
}

TEST(GameScreens, MenuHudQuizAndLevelCompleteAreDrawnAndDiffer) {
  fs::path dir = fs::temp_directory_path() / ("screens-" + std::to_string(::getpid()));
  fs::create_directories(dir);
  // The hud and quiz scripts differ only in how long they wait after the tap, so these shots
  // depend on the game's timing. The complete script plays nothing and calls the components
  // directly.
  struct Shot {
    const char* name;
    const char* script;
  } shots[] = {
      {"menu", "wait 0.5\n"},
      {"hud", "wait 0.3\nclick Canvas/Menu/TapToPlay\nwait 2.5\n"},
      {"quiz", "wait 0.3\nclick Canvas/Menu/TapToPlay\nwait 5.8\n"},
      {"complete", "wait 0.3\ncall * PlayerController PickItems 85\ncall * GameManager GameComplete\nwait 6\n"},
  };
  std::vector<Picture> pictures;
  for (auto& s : shots) {
    fs::path script = dir / (std::string(s.name) + ".txt");
    std::ofstream(script) << s.script;
    fs::path png = dir / (std::string(s.name) + ".png");
    // Paths are in single quotes so that a temporary folder with spaces stays one argument.
    std::string cmd = std::string("SDL_VIDEODRIVER=offscreen '") + RUNNER_PATH + "' --screenshot '" + png.string() + "' --script '" +
                      script.string() + "' --seed 3 --screen 360x780 --profile '" + (dir / s.name).string() + "' > '" +
                      (dir / "log.txt").string() + "' 2>&1";
    int rc = std::system(cmd.c_str());
    if (rc != 0) {
      std::ifstream log(dir / "log.txt");
      std::string text((std::istreambuf_iterator<char>(log)), {});
      // A machine that cannot draw skips the test: output naming GL or a display is taken as that
      // case, and other failures count as real.
      if (text.find("GL") != std::string::npos || text.find("display") != std::string::npos) GTEST_SKIP() << text;
      FAIL() << s.name << ": runner failed: " << text;
    }
    Picture p = load(png.string());
    // Stops here if the picture is missing, before its bytes are measured.
    ASSERT_EQ(p.w, 360) << s.name;
    ASSERT_EQ(p.h, 780) << s.name;
    EXPECT_GT(spread(p), 10.0) << s.name << " looks blank";
    pictures.push_back(std::move(p));
  }
  // Compares each pair once: four pictures make six pairs.
  for (size_t i = 0; i < pictures.size(); ++i)
    for (size_t j = i + 1; j < pictures.size(); ++j)
      EXPECT_GT(difference(pictures[i], pictures[j]), 2.0) << shots[i].name << " and " << shots[j].name << " look the same";
  fs::remove_all(dir);
}

}  // namespace

namespace {

TEST(GameScreens, UiReportPlacesLabelsInLayoutSpaceInsideTheSafeArea) {
  fs::path dir = fs::temp_directory_path() / ("uireport-" + std::to_string(::getpid()));
  fs::create_directories(dir);
  fs::path png = dir / "menu.png", report = dir / "menu.json";
  // A landscape screen with a notch at the left: the layout fits 720 x 1560 and grows along the width.
  std::string cmd = std::string("SDL_VIDEODRIVER=offscreen '") + RUNNER_PATH + "' --screenshot '" + png.string() + "' --ui-report '" +
                    report.string() + "' --seconds 0.5 --screen 960x540 --safe-area 66,0,894,540 --profile '" + (dir / "p").string() +
                    "' > '" + (dir / "log.txt").string() + "' 2>&1";
  int rc = std::system(cmd.c_str());
  if (rc != 0) {
    std::ifstream log(dir / "log.txt");
    std::string text((std::istreambuf_iterator<char>(log)), {});
    if (text.find("GL") != std::string::npos || text.find("display") != std::string::npos) GTEST_SKIP() << text;
    FAIL() << "runner failed: " << text;
  }
  std::ifstream in(report);
  std::string json((std::istreambuf_iterator<char>(in)), {});
  // The scale is the smaller of 960 / 720 and 540 / 1560, so the height decides: 960 / (540 /
  // 1560) = 2773.3, reported as 2773. The match is on raw text, so the report's line breaks and
  // indentation count too.
  EXPECT_NE(json.find("\"layout\": [\n  2773.0,\n  1560.0\n ]"), std::string::npos) << json.substr(0, 200);
  // The screen stays in whole pixels, while layout sizes are written with a decimal.
  EXPECT_NE(json.find("\"screen\": [\n  960,\n  540\n ]"), std::string::npos);
  // The safe area comes in scaled to the layout and rounded inwards: 66 / (540 / 1560) = 190.7 -> 191.
  EXPECT_NE(json.find("\"safeArea\": [\n  191.0,"), std::string::npos) << json.substr(0, 400);
  EXPECT_NE(json.find("\"path\": \"Canvas/Menu/Title\""), std::string::npos);
  EXPECT_NE(json.find("\"text\": \"Career Run\""), std::string::npos);
  fs::remove_all(dir);
}

}  // namespace
