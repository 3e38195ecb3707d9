/*
 * Collects pointer and key events and hands them out per frame or per fixed step. Events set
 * this-frame flags and, for the pointer, latches; beginStep copies the latches into step_, and
 * endStep clears them.
 */
#include "platform/input/Input.h"

#include <algorithm>

namespace eng {

bool Input::keyDown(std::string_view name) const { return std::find(keys_.begin(), keys_.end(), name) != keys_.end(); }

void Input::beginFrame() {
  pointer_.pressed = false;
  pointer_.released = false;
  keys_.clear();
}

// A second down while held moves the pointer but starts no new press.
void Input::pointerDown(Vec2 pos) {
  if (observer_) observer_({InputEvent::Kind::Down, pos, {}});
  pointer_.position = pos;
  if (!pointer_.held) {
    pointer_.pressed = true;
    pointer_.pressPosition = pos;
    latchedPress_ = true;
  }
  pointer_.held = true;
}

void Input::pointerMove(Vec2 pos) {
  if (observer_) observer_({InputEvent::Kind::Move, pos, {}});
  pointer_.position = pos;
}

void Input::pointerUp() {
  if (observer_) observer_({InputEvent::Kind::Up, {}, {}});
  if (pointer_.held) {
    pointer_.released = true;
    latchedRelease_ = true;
  }
  pointer_.held = false;
}

// A tap down and up between steps reads pressed, released and not held.
void Input::beginStep() {
  step_ = {latchedPress_, pointer_.held, latchedRelease_, pointer_.position, pointer_.pressPosition};
  inStep_ = true;
}

void Input::endStep() {
  inStep_ = false;
  latchedPress_ = false;
  latchedRelease_ = false;
}

void Input::key(std::string name) {
  if (observer_) observer_({InputEvent::Kind::Key, {}, name});
  keys_.push_back(std::move(name));
}

}  // namespace eng
