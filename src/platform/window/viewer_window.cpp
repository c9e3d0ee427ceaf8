#include "platform/window/viewer_window.h"

#include <cstdlib>
#include <cstring>

#include "platform/forms/application.h"
#include "platform/os/errors.h"
#include "platform/os/key_state.h"
#include "platform/render/frame_origin.h"
#include "platform/render/frame_target.h"
#include "platform/render/scene_renderer.h"
#include "platform/render/snapshot_bmp.h"
#include "platform/scene/letterbox.h"
#include "platform/window/key_map.h"

namespace {

bool WindowedRequested() {
  const char* v = std::getenv("DRUMTOPPLE_WINDOWED");
  return v && std::strcmp(v, "1") == 0;
}

void SetContextAttributes(bool sixteenBits, bool withColourSizes) {
  SDL_GL_ResetAttributes();
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
  SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
  SDL_GL_SetAttribute(SDL_GL_SHARE_WITH_CURRENT_CONTEXT, 0);
  SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
  if (withColourSizes) {
    SDL_GL_SetAttribute(SDL_GL_RED_SIZE, sixteenBits ? 5 : 8);
    SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, sixteenBits ? 6 : 8);
    SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, sixteenBits ? 5 : 8);
  }
}

}  // namespace

ViewerWindow::ViewerWindow(const WindowBinding& game) : game_(game) {
  game_.Viewer.Host = this;
}

ViewerWindow::~ViewerWindow() {
  if (game_.Viewer.Host == this) game_.Viewer.Host = nullptr;
  Close();
}

double ViewerWindow::Now() {
  return double(SDL_GetPerformanceCounter()) / double(SDL_GetPerformanceFrequency());
}

void ViewerWindow::SetActive(bool active) {
  if (active && !window_) Open();
  if (!active && window_) Close();
}

// How the view meets the display: the chosen mode itself, the desktop's own mode with the frame scaled into
// it, or (for development) an ordinary window.
enum class ViewerWindow::Presentation { ChosenMode, Desktop, Windowed };

void ViewerWindow::Open() {
  if (!SDL_WasInit(SDL_INIT_VIDEO) && SDL_InitSubSystem(SDL_INIT_VIDEO) != 0)
    throw EInOutError(std::string("Cannot open the full-screen view: ") + SDL_GetError());
  TGLFullScreenViewer& viewer = game_.Viewer;
  const int width = viewer.Width, height = viewer.Height;
  const bool sixteenBits = viewer.ScreenDepth == TGLScreenDepth::sd16bits;
  // A full-screen window must not vanish when the launcher window behind it takes the focus for a moment.
  SDL_SetHint(SDL_HINT_VIDEO_MINIMIZE_ON_FOCUS_LOSS, "0");

  if (WindowedRequested()) {
    CreateWindow(Presentation::Windowed);
  } else {
    // Only a display that offers the chosen size exactly is switched; a "closest" mode of another size would
    // show the frame in a corner or cut, so the desktop's own mode is kept instead.
    SDL_DisplayMode wanted{sixteenBits ? SDL_PIXELFORMAT_RGB565 : SDL_PIXELFORMAT_RGB888, width, height,
                           viewer.RefreshRate, nullptr};
    SDL_DisplayMode closest{};
    const bool offered =
        SDL_GetClosestDisplayMode(0, &wanted, &closest) && closest.w == width && closest.h == height;
    if (offered) {
      CreateWindow(Presentation::ChosenMode);
      SDL_SetWindowDisplayMode(window_, &closest);
      SDL_ShowWindow(window_);
      // The switch can still fail (a remote desktop, some compositors): the display then reports another
      // size.
      SDL_DisplayMode now{};
      const int display = SDL_GetWindowDisplayIndex(window_);
      if (SDL_GetCurrentDisplayMode(display < 0 ? 0 : display, &now) != 0 || now.w != width ||
          now.h != height) {
        DestroyWindow();
        CreateWindow(Presentation::Desktop);
      }
    } else {
      CreateWindow(Presentation::Desktop);
    }
  }
  SDL_ShowWindow(window_);
  ReadDrawableSize();
  SDL_GL_MakeCurrent(window_, context_);
  SDL_GL_SetSwapInterval(1);
  // Drawing straight into the window needs a depth buffer of its own there.
  int depthBits = 0;
  directCapable_ = SDL_GL_GetAttribute(SDL_GL_DEPTH_SIZE, &depthBits) == 0 && depthBits >= 16;

  renderer_ = std::make_unique<SceneRenderer>();
  frame_ = std::make_unique<FrameTarget>();
  if (!renderer_->Ok() || !frame_->Resize(width, height)) {
    Close();
    throw EInOutError("Cannot open the full-screen view: the OpenGL driver cannot draw the game's scenes");
  }
  cursorHidden_ = viewer.Cursor == -1;
  if (cursorHidden_) SDL_ShowCursor(SDL_DISABLE);
  buttons_ = 0;
  pressedOnBar_ = 0;
  // The pointer's real place, so what follows it is under it from the first frame, before any move.
  mouseX_ = width / 2;
  mouseY_ = height / 2;
  int globalX = 0, globalY = 0, windowX = 0, windowY = 0;
  SDL_GetGlobalMouseState(&globalX, &globalY);
  SDL_GetWindowPosition(window_, &windowX, &windowY);
  ToFrame(globalX - windowX, globalY - windowY, mouseX_, mouseY_);
  monitor_.Reset(Now());
  timer_.Sync(game_.Timer);
}

void ViewerWindow::CreateWindow(Presentation presentation) {
  const TGLFullScreenViewer& viewer = game_.Viewer;
  const bool sixteenBits = viewer.ScreenDepth == TGLScreenDepth::sd16bits;
  // The window's place and size: the chosen mode's; the whole display (created at the display's size, since
  // without a window manager nobody resizes it later); or the chosen size, shrunk to fit the usable area.
  SDL_Rect display{0, 0, viewer.Width, viewer.Height};
  SDL_GetDisplayBounds(0, &display);
  ScreenRect place{0, 0, viewer.Width, viewer.Height};
  Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN;
  switch (presentation) {
    case Presentation::ChosenMode:
      flags |= SDL_WINDOW_FULLSCREEN;
      break;
    case Presentation::Desktop:
      flags |= SDL_WINDOW_FULLSCREEN_DESKTOP | SDL_WINDOW_BORDERLESS;
      place = {display.x, display.y, display.w, display.h};
      break;
    case Presentation::Windowed: {
      flags |= SDL_WINDOW_RESIZABLE;
      SDL_Rect usable = display;
      SDL_GetDisplayUsableBounds(0, &usable);
      place = scene::FitSize(viewer.Width, viewer.Height, usable.w, usable.h);
      place.X = usable.x;
      place.Y = usable.y;
      break;
    }
  }
  const std::string title = forms::Application().Title.empty() ? "Drumtopple" : forms::Application().Title;
  SDL_GLContext previous = SDL_GL_GetCurrentContext();
  SDL_Window* previousWindow = SDL_GL_GetCurrentWindow();
  // Ask for the colour depth the player chose; a driver without such a visual gets its default.
  for (int attempt = 0; attempt < 2 && !context_; ++attempt) {
    SetContextAttributes(sixteenBits, attempt == 0);
    window_ = SDL_CreateWindow(title.c_str(), place.X, place.Y, place.Width, place.Height, flags);
    if (!window_) continue;
    context_ = SDL_GL_CreateContext(window_);
    if (!context_) {
      SDL_DestroyWindow(window_);
      window_ = nullptr;
    }
  }
  if (!context_) {
    std::string cause = SDL_GetError();
    if (previous) SDL_GL_MakeCurrent(previousWindow, previous);
    throw EInOutError("Cannot open the full-screen view with OpenGL 3.3: " + cause);
  }
}

void ViewerWindow::DestroyWindow() {
  if (context_) SDL_GL_DeleteContext(context_);
  if (window_) SDL_DestroyWindow(window_);
  context_ = nullptr;
  window_ = nullptr;
}

void ViewerWindow::ReadDrawableSize() {
  drawableWidth_ = drawableHeight_ = 0;
  if (window_) SDL_GL_GetDrawableSize(window_, &drawableWidth_, &drawableHeight_);
}

void ViewerWindow::Close() {
  timer_.Stop();
  if (window_ && context_) SDL_GL_MakeCurrent(window_, context_);
  renderer_.reset();
  frame_.reset();
  DestroyWindow();
  if (cursorHidden_) SDL_ShowCursor(SDL_ENABLE);
  cursorHidden_ = false;
  buttons_ = 0;
}

TGLScene* ViewerWindow::SceneOfCamera() const {
  const TGLBaseSceneObject* camera = game_.Viewer.Camera;
  if (!camera) return &game_.LevelScene;
  while (camera->Parent()) camera = camera->Parent();
  return camera == &game_.MenuScene.Objects ? &game_.MenuScene : &game_.LevelScene;
}

bool ViewerWindow::ToFrame(int windowX, int windowY, int& x, int& y) const {
  const TGLFullScreenViewer& viewer = game_.Viewer;
  int ww = 0, wh = 0;
  SDL_GetWindowSize(window_, &ww, &wh);
  // Window coordinates can be coarser than drawable pixels on high-density screens; a position stands for
  // the centre of its pixel.
  const double px = ww > 0 ? (windowX + 0.5) * drawableWidth_ / ww : windowX + 0.5;
  const double py = wh > 0 ? (windowY + 0.5) * drawableHeight_ / wh : windowY + 0.5;
  return Letterbox::Fit(viewer.Width, viewer.Height, drawableWidth_, drawableHeight_)
      .WindowToFrame(px, py, x, y);
}

void ViewerWindow::MouseButton(const SDL_MouseButtonEvent& e, bool down) {
  TMouseButton button;
  switch (e.button) {
    case SDL_BUTTON_LEFT:
      button = TMouseButton::mbLeft;
      break;
    case SDL_BUTTON_RIGHT:
      button = TMouseButton::mbRight;
      break;
    case SDL_BUTTON_MIDDLE:
      button = TMouseButton::mbMiddle;
      break;
    default:
      return;
  }
  int x = 0, y = 0;
  const bool onPicture = ToFrame(e.x, e.y, x, y);
  // A press on a bar beside the picture does nothing, and neither does its release.
  if (down && !onPicture) {
    pressedOnBar_ |= SDL_BUTTON(e.button);
    return;
  }
  if (!down && (pressedOnBar_ & SDL_BUTTON(e.button))) {
    pressedOnBar_ &= ~SDL_BUTTON(e.button);
    return;
  }
  // As on Windows: a press counts its own button as held, a release no longer does.
  if (down)
    buttons_ |= SDL_BUTTON(e.button);
  else
    buttons_ &= ~SDL_BUTTON(e.button);
  mouseX_ = x;
  mouseY_ = y;
  TShiftState shift = ShiftStateFromSdl(uint16_t(SDL_GetModState()), buttons_);
  TGLFullScreenViewer& viewer = game_.Viewer;
  if (down && viewer.OnMouseDown)
    forms::Application().Guard([&] { viewer.OnMouseDown(button, shift, x, y); });
  if (!down && viewer.OnMouseUp) forms::Application().Guard([&] { viewer.OnMouseUp(button, shift, x, y); });
}

void ViewerWindow::HandleEvent(const SDL_Event& e) {
  if (timer_.Owns(e)) {
    timer_.Deliver(game_.Timer);
    return;
  }
  if (!window_) return;
  TGLFullScreenViewer& viewer = game_.Viewer;
  switch (e.type) {
    case SDL_KEYDOWN:
    case SDL_KEYUP: {
      const uint16_t code = VirtualKeyFromSdl(e.key.keysym.sym);
      if (!code) break;
      const bool down = e.type == SDL_KEYDOWN;
      // Held keys repeat as further key-downs, as Windows sends them; the key state stays down meanwhile.
      if (down)
        os::AsyncKeyState().KeyDown(code);
      else
        os::AsyncKeyState().KeyUp(code);
      TShiftState shift = ShiftStateFromSdl(e.key.keysym.mod, buttons_);
      auto& handler = down ? viewer.OnKeyDown : viewer.OnKeyUp;
      if (handler)
        forms::Application().Guard([&] {
          uint16_t key = code;
          handler(key, shift);
        });
      break;
    }
    case SDL_MOUSEBUTTONDOWN:
      MouseButton(e.button, true);
      break;
    case SDL_MOUSEBUTTONUP:
      MouseButton(e.button, false);
      break;
    case SDL_MOUSEMOTION: {
      ToFrame(e.motion.x, e.motion.y, mouseX_, mouseY_);
      TShiftState shift = ShiftStateFromSdl(uint16_t(SDL_GetModState()), buttons_);
      const int x = mouseX_, y = mouseY_;
      if (viewer.OnMouseMove) forms::Application().Guard([&] { viewer.OnMouseMove(shift, x, y); });
      break;
    }
    case SDL_MOUSEWHEEL: {
      int notches = e.wheel.y;
      if (e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED) notches = -notches;
      if (notches == 0) break;
      TShiftState shift = ShiftStateFromSdl(uint16_t(SDL_GetModState()), buttons_);
      const int delta = notches * 120, x = mouseX_, y = mouseY_;
      if (viewer.OnMouseWheel)
        forms::Application().Guard([&] {
          bool handled = false;
          viewer.OnMouseWheel(shift, delta, x, y, handled);
        });
      break;
    }
    case SDL_WINDOWEVENT:
      // Closing the game's view (the window manager's close) ends the game like closing the main form.
      if (e.window.event == SDL_WINDOWEVENT_CLOSE) game_.MainForm.Close();
      // The picture follows the window's real size: a full-screen window settling on the display, or the
      // player resizing the windowed view.
      if (e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED || e.window.event == SDL_WINDOWEVENT_RESIZED)
        ReadDrawableSize();
      if (e.window.event == SDL_WINDOWEVENT_FOCUS_LOST) {
        // Keys and buttons released while another window has the focus never arrive here; without this an
        // arrow held at that moment would pan the camera for ever.
        buttons_ = 0;
        pressedOnBar_ = 0;
        os::AsyncKeyState().Clear();
      }
      break;
    default:
      break;
  }
}

void ViewerWindow::RenderScene(int width, int height) {
  const TGLFullScreenViewer& viewer = game_.Viewer;
  RenderRequest request;
  request.Scene = SceneOfCamera();
  request.Camera = viewer.Camera;
  request.Width = width;
  request.Height = height;
  request.Background = viewer.Buffer.BackgroundColor;
  request.GuiLayout = &game_.GuiLayout;
  request.TopFirst = targetTopFirst_;
  renderer_->Render(request);
}

bool ViewerWindow::BindTarget(int width, int height, bool direct) {
  targetTopFirst_ = false;
  if (direct) {
    // Nothing goes through the off-screen frame then: a snapshot or a window of another size makes it again.
    frame_->Release();
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glViewport(0, 0, width, height);
    SetTopFirstDrawing(false);
    return true;
  }
  if (!frame_->Resize(width, height)) return false;
  frame_->Bind();
  targetTopFirst_ = frame_->TopFirst();
  return true;
}

void ViewerWindow::Frame(double nowSeconds) {
  if (!window_) return;
  timer_.Sync(game_.Timer);
  forms::Application().Guard([&] { game_.LevelCadencer.Progress(nowSeconds); });
  forms::Application().Guard([&] { game_.MenuCadencer.Progress(nowSeconds); });
  TGLFullScreenViewer& viewer = game_.Viewer;
  if (window_ && viewer.BeforeRender) forms::Application().Guard([&] { viewer.BeforeRender(); });
  // A handler may have closed the view (the menu's quit).
  if (!window_) return;

  SDL_GL_MakeCurrent(window_, context_);
  renderer_->Timing().Mark("game: events, cadencers, handlers");
  const int width = viewer.Width, height = viewer.Height;
  const int dw = drawableWidth_, dh = drawableHeight_;
  // When the window got the chosen size, the frame is drawn straight into it; a copy through the off-screen
  // frame would cost a whole extra screen of pixels every frame.
  const bool direct = directCapable_ && dw == width && dh == height;
  if (!BindTarget(width, height, direct)) return;
  RenderScene(width, height);

  // A fresh canvas each frame, reusing the storage of the last one.
  canvas_.Width = width;
  canvas_.Height = height;
  canvas_.PenColor = clr::White;
  canvas_.PenAlpha = 1;
  canvas_.PenWidth = 1;
  canvas_.Strokes.clear();
  if (viewer.PostRender) forms::Application().Guard([&] { viewer.PostRender(canvas_); });
  if (!window_) return;
  SDL_GL_MakeCurrent(window_, context_);
  BindTarget(width, height, direct);
  renderer_->Timing().Mark("game: PostRender");
  renderer_->DrawCanvas(canvas_, width, height);
  renderer_->Timing().Mark("pointer and canvas");

  if (!direct) frame_->Present(dw, dh);
  renderer_->Timing().Mark("copy into the window");
  SDL_GL_SwapWindow(window_);
  renderer_->Timing().Mark("swap");
  monitor_.FrameDrawn();
}

double ViewerWindow::FramesPerSecond() {
  return monitor_.FramesPerSecond(Now());
}

void ViewerWindow::ResetPerformanceMonitor() {
  monitor_.Reset(Now());
}

TSnapshot ViewerWindow::Snapshot() {
  if (!window_ || !frame_) return {};
  SDL_GL_MakeCurrent(window_, context_);
  // The frame on the screen, drawn again off-screen: the scene has not changed since, and the window's own
  // buffers cannot be read back reliably once swapped.
  const int width = game_.Viewer.Width, height = game_.Viewer.Height;
  if (!BindTarget(width, height, false)) return {};
  RenderScene(width, height);
  renderer_->DrawCanvas(canvas_, width, height);
  TSnapshot shot = frame_->Read();
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  return shot;
}

TSnapshot ViewerWindow::WindowSnapshot() {
  if (!window_ || !renderer_) return {};
  SDL_GL_MakeCurrent(window_, context_);
  const int width = game_.Viewer.Width, height = game_.Viewer.Height;
  if (!directCapable_ || drawableWidth_ != width || drawableHeight_ != height) return {};
  BindTarget(width, height, true);
  RenderScene(width, height);
  BindTarget(width, height, true);
  renderer_->DrawCanvas(canvas_, width, height);
  glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
  glReadBuffer(GL_BACK);
  return ReadBoundFrame(width, height, false);
}

void ViewerWindow::SaveSnapshot(const TSnapshot& shot, const std::string& path) {
  SaveSnapshotBmp(shot, path);
}

void ViewerWindow::BringToFront() {
  if (window_) SDL_RaiseWindow(window_);
}

void ViewerWindow::CursorPos(int& x, int& y) {
  x = mouseX_;
  y = mouseY_;
  if (!window_) return;
  // The live position when the pointer is over this window; else the last one seen.
  if (SDL_GetMouseFocus() == window_) {
    int wx = 0, wy = 0;
    SDL_GetMouseState(&wx, &wy);
    ToFrame(wx, wy, x, y);
  }
}

bool ViewerWindow::HasExtension(const std::string& name) {
  if (!window_ || !renderer_) return false;
  // What cel shading needs from those extensions is exactly what its programs use here.
  if (name == "GL_ARB_vertex_program" || name == "GL_ARB_vertex_blend")
    return renderer_->CelShadingSupported();
  SDL_GL_MakeCurrent(window_, context_);
  GLint count = 0;
  glGetIntegerv(GL_NUM_EXTENSIONS, &count);
  for (GLint i = 0; i < count; ++i) {
    const char* ext = reinterpret_cast<const char*>(glGetStringi(GL_EXTENSIONS, GLuint(i)));
    if (ext && name == ext) return true;
  }
  return false;
}
