#pragma once
// The full-screen view: an SDL window with an OpenGL 3.3 core context that shows the scene of the viewer's
// camera, turns SDL input into the viewer's events, drives both cadencers and the FPS timer, and serves
// snapshots. The game always works in the chosen W x H. When the display cannot be switched to exactly that
// mode, the view covers the whole display in the desktop's own mode instead; whenever the window's drawable
// has another size than the frame, the frame is drawn off-screen and shown scaled in a letterbox, and mouse
// positions are mapped back through it. DRUMTOPPLE_WINDOWED=1 opens an ordinary, resizable window instead.
#include <SDL.h>

#include <cstdint>
#include <memory>
#include <string>

#include "platform/scene/viewer.h"
#include "platform/window/async_timer_pump.h"
#include "platform/window/frame_rate_monitor.h"
#include "platform/window/window_binding.h"

class SceneRenderer;
class FrameTarget;

class ViewerWindow : public TViewerHost {
 public:
  explicit ViewerWindow(const WindowBinding& game);  // installs itself as the viewer's host
  ~ViewerWindow() override;
  ViewerWindow(const ViewerWindow&) = delete;
  ViewerWindow& operator=(const ViewerWindow&) = delete;

  // Opens or closes the window and its context. Opening raises EInOutError when no window or OpenGL 3.3
  // context can be had.
  void SetActive(bool active) override;
  bool IsOpen() const { return window_ != nullptr; }
  uint32_t WindowID() const { return window_ ? SDL_GetWindowID(window_) : 0; }
  // Events of this window, and the FPS timer's tick.
  void HandleEvent(const SDL_Event& e);
  // One frame: cadencers, BeforeRender, the scene, PostRender's canvas, then the swap.
  void Frame(double nowSeconds);
  // The renderer while the window is open (benchmarks read its counters and switch its still-picture cache).
  SceneRenderer* Renderer() { return renderer_.get(); }

  double FramesPerSecond() override;
  void ResetPerformanceMonitor() override;
  TSnapshot Snapshot() override;
  // The frame as the window itself gets it: drawn into the window's back buffer as Frame draws it and read
  // back before any swap; empty when frames do not go straight into the window (it has another size). For
  // checks that what the player sees is what a snapshot shows.
  TSnapshot WindowSnapshot();
  void BringToFront() override;
  void CursorPos(int& x, int& y) override;
  bool HasExtension(const std::string& name) override;
  void SaveSnapshot(const TSnapshot& shot, const std::string& path) override;

 private:
  enum class Presentation;
  void Open();
  void Close();
  // The window and its context, without anything drawn yet; raises EInOutError when they cannot be had.
  void CreateWindow(Presentation presentation);
  void DestroyWindow();
  void ReadDrawableSize();
  TGLScene* SceneOfCamera() const;
  // Draws the viewer camera's scene into the bound W x H target.
  void RenderScene(int width, int height);
  // Binds the window's own buffer (direct) or the off-screen frame; false when the frame cannot be made.
  bool BindTarget(int width, int height, bool direct);
  // A position in window coordinates as a position in the W x H frame (clamped to it); false on a bar.
  bool ToFrame(int windowX, int windowY, int& x, int& y) const;
  void MouseButton(const SDL_MouseButtonEvent& e, bool down);
  static double Now();

  WindowBinding game_;
  SDL_Window* window_ = nullptr;
  SDL_GLContext context_ = nullptr;
  std::unique_ptr<SceneRenderer> renderer_;
  std::unique_ptr<FrameTarget> frame_;
  AsyncTimerPump timer_;
  FrameRateMonitor monitor_;
  uint32_t buttons_ = 0;       // mouse buttons held, SDL's mask
  uint32_t pressedOnBar_ = 0;  // buttons pressed on a bar beside the picture, whose release is ignored too
  int drawableWidth_ = 0, drawableHeight_ = 0;  // the window's real size in pixels, read when it changes
  int mouseX_ = 0, mouseY_ = 0;
  bool cursorHidden_ = false;
  bool directCapable_ = false;
  bool targetTopFirst_ = false;  // the frame BindTarget bound keeps its top row first
  TGLCanvas canvas_{0, 0};       // what PostRender drew over the frame on the screen (the pointer)
};
