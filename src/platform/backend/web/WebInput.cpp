#include "platform/backend/web/WebInput.h"

#include <algorithm>
#include <cctype>

#include "platform/input/Input.h"

namespace eng {

void WebPointer::touchStart(int id, Vec2 css, std::vector<WebEvent>& out) {
  if (fingerDown_) return;  // a second finger while the first is down steers nothing
  if (mouseDown_) {
    // A finger takes over from a held mouse button: the mouse's press ends first.
    out.push_back({WebEvent::Kind::Up, css, {}});
    mouseDown_ = false;
  }
  fingerDown_ = true;
  finger_ = id;
  out.push_back({WebEvent::Kind::Down, css, {}});
}

void WebPointer::touchMove(int id, Vec2 css, std::vector<WebEvent>& out) {
  if (fingerDown_ && id == finger_) out.push_back({WebEvent::Kind::Move, css, {}});
}

void WebPointer::touchEnd(int id, Vec2 css, std::vector<WebEvent>& out) {
  if (!fingerDown_ || id != finger_) return;
  fingerDown_ = false;
  out.push_back({WebEvent::Kind::Move, css, {}});
  out.push_back({WebEvent::Kind::Up, css, {}});
}

void WebPointer::mouseDown(Vec2 css, std::vector<WebEvent>& out) {
  if (fingerDown_ || mouseDown_) return;
  mouseDown_ = true;
  out.push_back({WebEvent::Kind::Down, css, {}});
}

void WebPointer::mouseMove(Vec2 css, std::vector<WebEvent>& out) {
  // A hovering mouse moves nothing: the game's pointer exists only while pressed, as a finger's does.
  if (mouseDown_) out.push_back({WebEvent::Kind::Move, css, {}});
}

void WebPointer::mouseUp(Vec2 css, std::vector<WebEvent>& out) {
  if (!mouseDown_) return;
  mouseDown_ = false;
  out.push_back({WebEvent::Kind::Move, css, {}});
  out.push_back({WebEvent::Kind::Up, css, {}});
}

std::string webKeyName(const std::string& key) {
  if (key.empty()) return {};
  static const std::pair<const char*, const char*> kNamed[] = {
      {"Escape", "escape"}, {" ", "space"},       {"Enter", "return"}, {"ArrowLeft", "left"},
      {"ArrowRight", "right"}, {"ArrowUp", "up"}, {"ArrowDown", "down"}, {"Backspace", "backspace"},
      {"Tab", "tab"},
  };
  for (auto& [browser, engine] : kNamed)
    if (key == browser) return engine;
  // Function keys keep their number ("F11" -> "f11"); single characters go to lower case.
  if (key.size() >= 2 && key.size() <= 3 && key[0] == 'F' && std::isdigit(static_cast<unsigned char>(key[1]))) {
    std::string name = "f";
    name.append(key, 1, std::string::npos);  // not "f" + substr: gcc 12 sees a false overlap there at -O3
    return std::all_of(name.begin() + 1, name.end(), [](char c) { return std::isdigit(static_cast<unsigned char>(c)); }) ? name : "";
  }
  if (key.size() == 1 && std::isalnum(static_cast<unsigned char>(key[0])))
    return std::string(1, char(std::tolower(static_cast<unsigned char>(key[0]))));
  return {};
}

Vec2 cssToSpace(Vec2 css, Vec2 cssSize, Vec2 space) {
  float w = std::max(cssSize.x, 1.f), h = std::max(cssSize.y, 1.f);
  float x = clamp(css.x, 0.f, w), y = clamp(css.y, 0.f, h);
  return {x * space.x / w, (h - y) * space.y / h};
}

Vec2 spaceToCss(Vec2 point, Vec2 cssSize, Vec2 space) {
  float w = std::max(space.x, 1.f), h = std::max(space.y, 1.f);
  return {point.x * cssSize.x / w, (h - point.y) * cssSize.y / h};
}

void applyWebEvents(const std::vector<WebEvent>& events, Vec2 cssSize, Vec2 space, Input& input) {
  for (const WebEvent& e : events) {
    switch (e.kind) {
      case WebEvent::Kind::Down: input.pointerDown(cssToSpace(e.css, cssSize, space)); break;
      case WebEvent::Kind::Move: input.pointerMove(cssToSpace(e.css, cssSize, space)); break;
      case WebEvent::Kind::Up: input.pointerUp(); break;
      case WebEvent::Kind::Key: input.key(e.key); break;
    }
  }
}

}  // namespace eng
