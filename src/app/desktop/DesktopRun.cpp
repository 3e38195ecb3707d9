#include "app/desktop/DesktopRun.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>

#include <nlohmann/json.hpp>

#include "app/HostFrame.h"
#include "app/LayoutSpace.h"
#include "app/Session.h"
#include "platform/backend/desktop/DesktopHost.h"
#include "platform/backend/desktop/DesktopWindow.h"
#include "platform/engine/Engine.h"
#include "platform/render/Renderer.h"
#include "platform/render/SceneReader.h"
#include "platform/ui/UiSystem.h"

namespace app {

namespace {
bool envSet(const char* name) {
  const char* v = std::getenv(name);
  return v && *v;
}
}  // namespace

// A run drawn at a screen of real pixels: the options with the screen and safe area in layout pixels.
static Options inLayoutSpace(const Options& options, int realWidth, int realHeight) {
  Options run = options;
  run.screen = layoutSize(realWidth, realHeight);
  const double s = layoutScale(realWidth, realHeight);
  float x, y, w, h;
  char extra;
  if (options.safeArea && std::sscanf(options.safeArea->c_str(), "%f,%f,%f,%f%c", &x, &y, &w, &h, &extra) == 4) {
    // Rounded inwards so the scaled area never reaches past the real one.
    int lx = int(std::ceil(x / s)), ly = int(std::ceil(y / s));
    int lw = std::max(1, int(std::floor((x + w) / s)) - lx), lh = std::max(1, int(std::floor((y + h) / s)) - ly);
    run.safeArea = std::to_string(lx) + "," + std::to_string(ly) + "," + std::to_string(lw) + "," + std::to_string(lh);
  }
  return run;
}

// The UI font: the distance atlas baked into the assets, the system's fonts if it cannot be read.
static eng::RendererConfig rendererConfig(const Options& options) {
  eng::RendererConfig rc;
  const std::string assets = options.assets.empty() ? defaultAssetDir() : options.assets;
  rc.distanceAtlas = assets + "/fonts/ui-font.png";
  rc.iconDir = assets + "/icons";
  return rc;
}

bool displayNamed() { return envSet("DISPLAY") || envSet("WAYLAND_DISPLAY") || envSet("SDL_VIDEODRIVER"); }

bool playInWindow(const Options& options, const Script* script, int& status, std::string& reason, const Replay* replay) {
  eng::WindowConfig wc;
  if (options.screen) {
    wc.width = options.screen->first;
    wc.height = options.screen->second;
  }
  std::string why;
  auto window = eng::DesktopWindow::open(wc, why);
  if (!window) {
    reason = "no display (" + why + ")";
    return false;
  }
  // With no screen to reach, SDL settles on a driver that draws nowhere: a window nobody sees, for ever.
  std::string driver = window->driver() ? window->driver() : "";
  if ((driver == "offscreen" || driver == "dummy") && !envSet("SDL_VIDEODRIVER")) {
    reason = "no display (no video device answered; SDL fell back to its " + driver + " driver)";
    return false;
  }
  std::string error;
  auto renderer = eng::Renderer::create(rendererConfig(options), error);
  if (!renderer) {
    reason = "cannot draw in the window: " + error;
    return false;
  }
  eng::DesktopHost host(std::move(window), std::move(renderer));

  Options run = options;
  run.screen = layoutSize(host.drawableWidth(), host.drawableHeight());
  status = 2;
  auto session = Session::open(run, error, &status, replay);
  if (!session) {
    std::fprintf(stderr, "runner: %s\n", error.c_str());
    // A player who started the game from a menu sees no terminal: the window says it too.
    host.window().showError("runner", error);
    return true;
  }
  eng::Engine& e = session->engine();
  // A replay keeps its recorded layout, shown stretched over the window.
  if (!replay) fitLayout(e, host);
  session->openHostDevices(host);
  HostRun frames(host, *session);
  // A scripted run steps fixed frames, as headless, so its input lands on the same frames.
  if (script) frames.fixedStep = 1.0 / run.fps;
  frames.pacedReplay = true;
  // A run on real time recorded without a --clock keeps its clock to the real one.
  frames.followRealClock = !script && !run.clock && session->recorder();
  session->startRun(script, true);
  while (hostFrame(frames)) {
  }
  e.quit();
  status = session->finish(0);
  return true;
}

// The review check's input: the screen and safe area in layout pixels, how varied the picture is, and each
// label's ink box with its colours and the colour just around it in the picture.
static bool writeUiReport(const std::string& path, eng::Engine& e, const eng::Image& picture, const std::vector<eng::DrawnText>& texts,
                          const std::vector<eng::DrawnImage>& images, const std::vector<eng::DrawnWorldText>& worldTexts,
                          std::string& error) {
  const float lw = float(e.ui().screenWidth()), lh = float(e.ui().screenHeight());
  const float sx = picture.width / lw, sy = picture.height / lh;
  auto sample = [&](float x, float y, double* sum, int& n) {
    int px = int(x * sx), py = picture.height - 1 - int(y * sy);
    if (px < 0 || py < 0 || px >= picture.width || py >= picture.height) return;
    const uint8_t* p = picture.at(px, py);
    for (int k = 0; k < 3; ++k) sum[k] += p[k];
    ++n;
  };
  double mean = 0, sq = 0;
  const size_t pixels = size_t(picture.width) * picture.height;
  for (size_t i = 0; i < pixels; ++i) {
    double g = (picture.rgba[i * 4] + picture.rgba[i * 4 + 1] + picture.rgba[i * 4 + 2]) / 3.0;
    mean += g;
    sq += g * g;
  }
  mean /= double(std::max<size_t>(pixels, 1));
  double spread = std::sqrt(std::max(0.0, sq / double(std::max<size_t>(pixels, 1)) - mean * mean));
  nlohmann::json out;
  eng::Vec4 safe = e.ui().safeArea();
  out["screen"] = {picture.width, picture.height};
  out["layout"] = {lw, lh};
  out["safeArea"] = {safe.x, safe.y, safe.z, safe.w};
  out["spread"] = spread;
  out["texts"] = nlohmann::json::array();
  auto colour = [](const eng::Color& c) { return nlohmann::json{c.r, c.g, c.b, c.a}; };
  for (const eng::DrawnText& t : texts) {
    // A ring a little outside the ink: past the outline, what the label sits on.
    double sum[3] = {0, 0, 0};
    int n = 0;
    const float m = 10.f;
    for (int k = 0; k <= 16; ++k) {
      float fx = t.ink.x - m + (t.ink.w + 2 * m) * float(k) / 16.f, fy = t.ink.y - m + (t.ink.h + 2 * m) * float(k) / 16.f;
      sample(fx, t.ink.y - m, sum, n);
      sample(fx, t.ink.y + t.ink.h + m, sum, n);
      sample(t.ink.x - m, fy, sum, n);
      sample(t.ink.x + t.ink.w + m, fy, sum, n);
    }
    nlohmann::json behind = n ? nlohmann::json{sum[0] / n / 255.0, sum[1] / n / 255.0, sum[2] / n / 255.0} : nlohmann::json(nullptr);
    out["texts"].push_back({{"path", t.path}, {"text", t.text}, {"ink", {t.ink.x, t.ink.y, t.ink.w, t.ink.h}}, {"color", colour(t.color)},
                            {"outline", colour(t.outline)}, {"behind", behind}});
  }
  // The images (panels, buttons, icons, fills) and the world's labels as drawn, for what lies in or over what.
  out["images"] = nlohmann::json::array();
  for (const eng::DrawnImage& im : images)
    out["images"].push_back({{"path", im.path}, {"sprite", im.sprite}, {"rect", {im.rect.x, im.rect.y, im.rect.w, im.rect.h}}, {"color", colour(im.color)}});
  out["worldTexts"] = nlohmann::json::array();
  for (const eng::DrawnWorldText& t : worldTexts)
    out["worldTexts"].push_back({{"text", t.text}, {"ink", {t.ink.x, t.ink.y, t.ink.w, t.ink.h}}, {"alpha", t.alpha}});
  std::ofstream f(path);
  f << out.dump(1) << "\n";
  f.close();  // a full disk shows only when the last of it goes out
  if (!f) return error = "cannot write '" + path + "'", false;
  return true;
}

int renderScreenshot(const Options& options, const Script* script, const Replay* replay) {
  // Screenshots need no display: the offscreen driver gives a real GL ES context without one.
  if (!envSet("DISPLAY") && !envSet("WAYLAND_DISPLAY") && !envSet("SDL_VIDEODRIVER")) setenv("SDL_VIDEODRIVER", "offscreen", 1);
  std::string error;
  eng::WindowConfig wc;
  wc.hidden = true;
  wc.resizable = false;
  wc.vsync = false;
  wc.width = wc.height = 64;  // drawing goes to a framebuffer of the screen's size, not to this window
  auto window = eng::DesktopWindow::open(wc, error);
  if (!window) {
    std::fprintf(stderr, "runner: cannot render a screenshot: %s\n", error.c_str());
    return 1;
  }
  auto renderer = eng::Renderer::create(rendererConfig(options), error);
  if (!renderer) {
    std::fprintf(stderr, "runner: cannot render a screenshot: %s\n", error.c_str());
    return 1;
  }
  // The picture has the real screen's pixels; the game inside lays out in the reference space.
  const int w = options.screen ? options.screen->first : replay ? replay->layoutWidth : 720;
  const int h = options.screen ? options.screen->second : replay ? replay->layoutHeight : 1560;
  int status = 2;
  auto session = Session::open(inLayoutSpace(options, w, h), error, &status, replay);
  if (!session) {
    std::fprintf(stderr, "runner: %s\n", error.c_str());
    return status;
  }
  eng::Engine& e = session->engine();
  eng::OffscreenTarget target;
  if (!target.create(w, h, error)) {
    std::fprintf(stderr, "runner: cannot render a screenshot: %s\n", error.c_str());
    return 1;
  }
  // The shot is of the run's last frame: scripted or bounded, or the autopilot's (ended by its levels, or by
  // --frames or --seconds).
  status = session->options().autopilot.empty() ? session->runHeadless(script) : session->runAutopilot(stdout);
  eng::SceneReader reader;
  eng::SceneFrame frame;
  std::vector<eng::DrawnText> texts;
  std::vector<eng::DrawnImage> images;
  std::vector<eng::DrawnWorldText> worldTexts;
  if (!options.uiReport.empty()) {
    reader.drawnTexts = &texts;
    reader.drawnImages = &images;
    renderer->drawnWorldTexts = &worldTexts;
  }
  reader.read(e, frame, renderer->ui());
  eng::RenderTarget drawTo = target.target();
  drawTo.viewportWidth = w;
  drawTo.viewportHeight = h;
  drawTo.width = e.ui().screenWidth();
  drawTo.height = e.ui().screenHeight();
  auto submitStart = std::chrono::steady_clock::now();
  eng::FrameStats stats = renderer->render(frame, drawTo);
  double submitMs = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - submitStart).count();
  eng::Image picture = eng::readPixels(target.target());
  // The file asked for cannot be written: the run did not do what it was asked, like any bad --screenshot.
  if (!eng::writePng(options.screenshot, picture, error)) {
    std::fprintf(stderr, "runner: %s\n", error.c_str());
    return 2;
  }
  if (!options.uiReport.empty() && !writeUiReport(options.uiReport, e, picture, texts, images, worldTexts, error)) {
    std::fprintf(stderr, "runner: %s\n", error.c_str());
    return 2;
  }
  std::printf("runner: wrote %s (%d x %d): %zu meshes, %d draw calls, %.1f ms to submit\n", options.screenshot.c_str(), w, h,
              frame.meshes.size(), stats.drawCalls, submitMs);
  return status;
}

}  // namespace app
