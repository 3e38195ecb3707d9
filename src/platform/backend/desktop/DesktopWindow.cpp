/*
 * Opens an SDL window with a GL ES 3 context and feeds its events to the input. open builds the
 * object step by step and the destructor undoes whatever was reached. Each poll offers events to
 * the pointer mapper first, handles quit, resize and key presses itself, then measures the window
 * again. updateMetrics is the one place where the drawable size and the pointer scaling are
 * refreshed.
 */
#include "platform/backend/desktop/DesktopWindow.h"

#include <GLES3/gl3.h>
#include <SDL2/SDL.h>

#include <cctype>
#include <string_view>

#include "platform/input/Input.h"

namespace eng {

std::string keyName(int sdlKeycode) {
  // Keys SDL has no name for give an empty string, which poll does not pass on.
  std::string name = SDL_GetKeyName(SDL_Keycode(sdlKeycode));
  // The cast matters for non-ASCII bytes: tolower is undefined for negative values other than EOF.
  for (char& c : name) c = char(std::tolower(static_cast<unsigned char>(c)));
  return name;
}

std::unique_ptr<DesktopWindow> DesktopWindow::open(const WindowConfig& config, std::string& error) {
  // Mouse clicks must not come back as touches; touches that come back as mouse events are filtered.
  SDL_SetHint(SDL_HINT_MOUSE_TOUCH_EVENTS, "0");
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
    error = std::string("cannot start SDL video: ") + SDL_GetError();
    return nullptr;
  }
  // Created only after SDL video has started, so the destructor's quit matches a successful start.
  // From here each early return cleans up through the destructor, which skips null handles.
  std::unique_ptr<DesktopWindow> w(new DesktopWindow());
  // SDL reads these attributes when it creates the window and context, so they must be set before
  // both.
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_ES);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 0);
  SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
  SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
  SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
  SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
  SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);
  Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_ALLOW_HIGHDPI | (config.hidden ? SDL_WINDOW_HIDDEN : SDL_WINDOW_SHOWN);
  if (config.resizable) flags |= SDL_WINDOW_RESIZABLE;
  w->window_ = SDL_CreateWindow(config.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, config.width, config.height, flags);
  if (!w->window_) {
    error = std::string("cannot open a window: ") + SDL_GetError();
    return nullptr;
  }
  w->context_ = SDL_GL_CreateContext(w->window_);
  if (!w->context_) {
    error = std::string("cannot make a GL ES 3.0 context: ") + SDL_GetError();
    return nullptr;
  }
  // If the context does not know this query, major stays 0 and the check below refuses it.
  GLint major = 0;
  glGetIntegerv(GL_MAJOR_VERSION, &major);
  if (major < 3) {
    error = std::string("the GL context is not GL ES 3 (") + reinterpret_cast<const char*>(glGetString(GL_VERSION)) + ")";
    return nullptr;
  }
  // No vsync is not an error: the host paces frames itself then. The offscreen driver accepts a swap
  // interval but its swaps never wait.
  bool offscreen = std::string_view(SDL_GetCurrentVideoDriver()) == "offscreen";
  // The swap interval is read back as well, since a driver may accept the call and still not apply
  // it.
  w->vsync_ = config.vsync && !offscreen && SDL_GL_SetSwapInterval(1) == 0 && SDL_GL_GetSwapInterval() == 1;
  if (!w->vsync_) SDL_GL_SetSwapInterval(0);
  w->updateMetrics();
  return w;
}

DesktopWindow::~DesktopWindow() {
  // The context goes before the window it was made for.
  if (context_) SDL_GL_DeleteContext(context_);
  if (window_) SDL_DestroyWindow(window_);
  SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

const char* DesktopWindow::driver() const { return SDL_GetCurrentVideoDriver(); }

bool DesktopWindow::updateMetrics() {
  int ww = 0, wh = 0, dw = 0, dh = 0;
  SDL_GetWindowSize(window_, &ww, &wh);
  SDL_GL_GetDrawableSize(window_, &dw, &dh);
  // A pointer space set by the caller replaces the drawable size for pointer scaling only; the
  // result still reports real drawable changes. setPointerSpace just stores its numbers, so they
  // take effect at the next call here.
  pointer_.setMetrics(ww, wh, spaceW_ > 0 ? spaceW_ : dw, spaceH_ > 0 ? spaceH_ : dh);
  bool changed = dw != drawableW_ || dh != drawableH_;
  drawableW_ = dw;
  drawableH_ = dh;
  return changed;
}

void DesktopWindow::setFullscreen(bool on) {
  // The flag changes only when SDL succeeds, so the F11 toggle keeps matching the real state.
  if (SDL_SetWindowFullscreen(window_, on ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0) == 0) fullscreen_ = on;
}

bool DesktopWindow::poll(Input& input) {
  bool resized = false;
  SDL_Event e;
  while (SDL_PollEvent(&e)) {
    if (pointer_.handle(e, input)) continue;
    switch (e.type) {
      case SDL_QUIT: input.requestQuit(); break;
      case SDL_WINDOWEVENT:
        // SDL adds a quit event only when the last window closes, so closing this window is
        // treated as a quit in its own right.
        if (e.window.event == SDL_WINDOWEVENT_CLOSE) input.requestQuit();
        else if (e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED || e.window.event == SDL_WINDOWEVENT_RESIZED) resized |= updateMetrics();
        break;
      case SDL_KEYDOWN: {
        // A held key counts once; without this, holding F11 would keep flipping fullscreen.
        if (e.key.repeat) break;
        if (e.key.keysym.sym == SDLK_F11) setFullscreen(!fullscreen_);
        std::string name = keyName(e.key.keysym.sym);
        if (!name.empty()) input.key(std::move(name));
        break;
      }
      default: break;
    }
  }
  // Some drivers change the drawable without a size event (fullscreen on X11).
  resized |= updateMetrics();
  return resized;
}

void DesktopWindow::present() { SDL_GL_SwapWindow(window_); }

void DesktopWindow::showError(const std::string& title, const std::string& text) const {
  SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_ERROR, title.c_str(), text.c_str(), window_);
}

}  // namespace eng
