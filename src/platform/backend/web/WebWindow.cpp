/*
 * Opens a WebGL2 context on the page's canvas, gathers browser input and keeps the canvas size and
 * insets current. The callbacks hold the window as a raw pointer and put pointer and key events
 * into its queue; poll() then measures the canvas and hands the queue to Input in one go. The
 * hidden flag skips the queue and changes at once. Sizes come in three units: CSS pixels from the
 * browser, drawable pixels for the backing store, and pointer-space pixels, which equal the
 * drawable ones until setPointerSpace gives a size.
 */
#include "platform/backend/web/WebWindow.h"

#include <emscripten.h>
#include <emscripten/html5.h>

#include <GLES3/gl3.h>

#include <algorithm>
#include <cmath>

#include "platform/input/Input.h"

namespace eng {

namespace {

constexpr double kMaxPixelRatio = 2.0;

// The page's safe-area insets: a hidden element padded by env(safe-area-inset-*) reports them in CSS pixels.
EM_JS(void, webReadInsets, (float* out), {
  var probe = document.getElementById('safe-area');
  var t = 0, r = 0, b = 0, l = 0;
  if (probe) {
    var s = getComputedStyle(probe);
    // An empty or non-numeric padding parses to NaN, which would spread through the safe area; `||
    // 0` turns it into no inset.
    t = parseFloat(s.paddingTop) || 0;
    r = parseFloat(s.paddingRight) || 0;
    b = parseFloat(s.paddingBottom) || 0;
    l = parseFloat(s.paddingLeft) || 0;
  }
  HEAPF32[(out >> 2) + 0] = t;
  HEAPF32[(out >> 2) + 1] = r;
  HEAPF32[(out >> 2) + 2] = b;
  HEAPF32[(out >> 2) + 3] = l;
});

Vec2 at(long x, long y) { return {float(x), float(y)}; }

EM_BOOL onTouch(int type, const EmscriptenTouchEvent* e, void* data) {
  auto* w = static_cast<WebWindow*>(data);
  for (int i = 0; i < e->numTouches; ++i) {
    const EmscriptenTouchPoint& t = e->touches[i];
    // The list also holds fingers that did not change. Without this skip, lifting a second finger
    // would reach touchEnd with the first finger's id too and end its press.
    if (!t.isChanged) continue;
    Vec2 p = at(t.targetX, t.targetY);
    int id = int(t.identifier);
    switch (type) {
      case EMSCRIPTEN_EVENT_TOUCHSTART: w->pointer.touchStart(id, p, w->queue); break;
      case EMSCRIPTEN_EVENT_TOUCHMOVE: w->pointer.touchMove(id, p, w->queue); break;
      default: w->pointer.touchEnd(id, p, w->queue); break;  // end and cancel
    }
  }
  return EM_TRUE;  // no scrolling, zooming or mouse events made up from the touch
}

EM_BOOL onMouse(int type, const EmscriptenMouseEvent* e, void* data) {
  auto* w = static_cast<WebWindow*>(data);
  Vec2 p = at(e->targetX, e->targetY);
  switch (type) {
    case EMSCRIPTEN_EVENT_MOUSEDOWN:
      if (e->button == 0) w->pointer.mouseDown(p, w->queue);
      break;
    case EMSCRIPTEN_EVENT_MOUSEUP:
      if (e->button == 0) w->pointer.mouseUp(p, w->queue);
      break;
    default: w->pointer.mouseMove(p, w->queue); break;
  }
  return EM_TRUE;
}

EM_BOOL onKey(int, const EmscriptenKeyboardEvent* e, void* data) {
  // A held key queues one Key event, not one for each repeat.
  if (e->repeat) return EM_FALSE;
  std::string name = webKeyName(e->key);
  if (name.empty()) return EM_FALSE;
  static_cast<WebWindow*>(data)->queue.push_back({WebEvent::Kind::Key, {}, name});
  // The page's own keys (reload, the browser's shortcuts) keep working.
  return name == "space" || name == "left" || name == "right" || name == "up" || name == "down";
}

EM_BOOL onVisibility(int, const EmscriptenVisibilityChangeEvent* e, void* data) {
  // Set straight away rather than queued, so hidden() is right even if no poll() follows.
  static_cast<WebWindow*>(data)->hidden_ = e->hidden;
  return EM_FALSE;
}

}  // namespace

std::unique_ptr<WebWindow> WebWindow::open(const std::string& selector, std::string& error) {
  // The constructor is private, so make_unique cannot reach it. The window lives on the heap
  // because the callbacks below keep its address, which must stay the same when the unique_ptr is
  // moved.
  std::unique_ptr<WebWindow> w(new WebWindow());
  w->selector_ = selector;
  EmscriptenWebGLContextAttributes attr;
  emscripten_webgl_init_context_attributes(&attr);
  attr.majorVersion = 2;
  attr.minorVersion = 0;
  attr.alpha = EM_FALSE;
  attr.depth = EM_TRUE;
  attr.stencil = EM_FALSE;
  attr.antialias = EM_TRUE;
  attr.powerPreference = EM_WEBGL_POWER_PREFERENCE_HIGH_PERFORMANCE;
  EMSCRIPTEN_WEBGL_CONTEXT_HANDLE ctx = emscripten_webgl_create_context(selector.c_str(), &attr);
  // context_ is still 0 on this path, so the destructor run by the return destroys no context.
  if (ctx <= 0) {
    error = "this browser gives the page no WebGL2 context";
    return nullptr;
  }
  w->context_ = ctx;
  emscripten_webgl_make_context_current(ctx);
  const char* s = selector.c_str();
  emscripten_set_touchstart_callback(s, w.get(), EM_TRUE, onTouch);
  emscripten_set_touchmove_callback(s, w.get(), EM_TRUE, onTouch);
  emscripten_set_touchend_callback(s, w.get(), EM_TRUE, onTouch);
  emscripten_set_touchcancel_callback(s, w.get(), EM_TRUE, onTouch);
  emscripten_set_mousedown_callback(s, w.get(), EM_TRUE, onMouse);
  // Moves and releases are followed on the whole document, so a drag that leaves the canvas still ends.
  emscripten_set_mousemove_callback(EMSCRIPTEN_EVENT_TARGET_DOCUMENT, w.get(), EM_TRUE, onMouse);
  emscripten_set_mouseup_callback(EMSCRIPTEN_EVENT_TARGET_DOCUMENT, w.get(), EM_TRUE, onMouse);
  emscripten_set_keydown_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, w.get(), EM_TRUE, onKey);
  emscripten_set_visibilitychange_callback(w.get(), EM_FALSE, onVisibility);
  EmscriptenVisibilityChangeEvent v;
  // The callback reports only changes, so a page opened in a background tab has to be asked for
  // its state once.
  if (emscripten_get_visibility_status(&v) == EMSCRIPTEN_RESULT_SUCCESS) w->hidden_ = v.hidden;
  // Gives the drawable a real size before the first poll(); it starts at 0x0, so this call counts
  // as a resize and reads the insets too.
  w->updateMetrics();
  return w;
}

// Registering a null callback removes the old one. Each target and event set in open() needs its
// line here, or the browser would go on calling with a pointer to a deleted window.
WebWindow::~WebWindow() {
  const char* s = selector_.c_str();
  emscripten_set_touchstart_callback(s, nullptr, EM_TRUE, nullptr);
  emscripten_set_touchmove_callback(s, nullptr, EM_TRUE, nullptr);
  emscripten_set_touchend_callback(s, nullptr, EM_TRUE, nullptr);
  emscripten_set_touchcancel_callback(s, nullptr, EM_TRUE, nullptr);
  emscripten_set_mousedown_callback(s, nullptr, EM_TRUE, nullptr);
  emscripten_set_mousemove_callback(EMSCRIPTEN_EVENT_TARGET_DOCUMENT, nullptr, EM_TRUE, nullptr);
  emscripten_set_mouseup_callback(EMSCRIPTEN_EVENT_TARGET_DOCUMENT, nullptr, EM_TRUE, nullptr);
  emscripten_set_keydown_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, nullptr, EM_TRUE, nullptr);
  emscripten_set_visibilitychange_callback(nullptr, EM_FALSE, nullptr);
  if (context_ > 0) emscripten_webgl_destroy_context(context_);
}

bool WebWindow::updateMetrics() {
  double cssW = 0, cssH = 0;
  emscripten_get_element_css_size(selector_.c_str(), &cssW, &cssH);
  // At least 1, since safeArea() divides by these and a canvas that is not laid out can measure 0.
  cssW_ = std::max(cssW, 1.0);
  cssH_ = std::max(cssH, 1.0);
  // The backing store follows the device's pixels, up to two per CSS pixel: beyond that a phone's screen
  // looks no sharper for a moving game, and the fill cost grows with the square.
  double ratio = std::min(emscripten_get_device_pixel_ratio(), kMaxPixelRatio);
  // A 390x844 canvas at a device ratio of 3 is held to 2 and gets a 780x1688 backing store.
  int dw = std::max(1, int(std::lround(cssW_ * ratio)));
  int dh = std::max(1, int(std::lround(cssH_ * ratio)));
  bool resized = dw != drawableW_ || dh != drawableH_;
  Vec4 insets = insets_;
  if (resized) {  // the insets change only with the page's size or orientation
    float in[4] = {0, 0, 0, 0};
    webReadInsets(in);
    insets = {in[0], in[1], in[2], in[3]};
  }
  bool changed = resized || insets != insets_;
  // Setting a canvas's size clears it even when the size is the same, so it is set only on a real
  // change.
  if (resized) emscripten_set_canvas_element_size(selector_.c_str(), dw, dh);
  drawableW_ = dw;
  drawableH_ = dh;
  insets_ = insets;
  return changed;
}

// Scales the insets from CSS to pointer-space pixels. With a 400x800 canvas, an 800x1600 space, 40
// at the top and 20 at the bottom, the scale is 2 and the area is {0, 40, 800, 1480}.
Vec4 WebWindow::safeArea() const {
  float sw = float(spaceW_ > 0 ? spaceW_ : drawableW_), sh = float(spaceH_ > 0 ? spaceH_ : drawableH_);
  float sx = sw / float(cssW_), sy = sh / float(cssH_);
  // insets_: top, right, bottom, left; the area's origin is bottom-left.
  float x = insets_.w * sx, y = insets_.z * sy;
  float w = sw - (insets_.w + insets_.y) * sx, h = sh - (insets_.x + insets_.z) * sy;
  // Insets that leave no room would give an empty or negative area; the whole space is used
  // instead.
  if (w <= 0 || h <= 0) return {0.f, 0.f, sw, sh};
  return {x, y, w, h};
}

Vec2 WebWindow::toCss(Vec2 point) const {
  // The same fallback to the drawable size as in poll(), so this undoes the mapping applied to
  // events.
  Vec2 space{float(spaceW_ > 0 ? spaceW_ : drawableW_), float(spaceH_ > 0 ? spaceH_ : drawableH_)};
  return spaceToCss(point, {float(cssW_), float(cssH_)}, space);
}

bool WebWindow::poll(Input& input) {
  // Sizes are read every frame: a rotation, the address bar or fullscreen change them without telling.
  bool changed = updateMetrics();
  Vec2 space{float(spaceW_ > 0 ? spaceW_ : drawableW_), float(spaceH_ > 0 ? spaceH_ : drawableH_)};
  // Runs after updateMetrics(), so positions are mapped with this frame's canvas size, not the
  // last one's.
  applyWebEvents(queue, {float(cssW_), float(cssH_)}, space, input);
  queue.clear();
  return changed;
}

}  // namespace eng
