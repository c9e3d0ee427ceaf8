#pragma once
// The full-screen viewer as the game logic sees it: size, depth, camera, events, and the frame buffer
// services. The window layer implements TViewerHost; headless runs have none (or a test double).
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/scene/canvas.h"
#include "platform/scene/scene_types.h"

class TGLCamera;

enum class TGLScreenDepth { sd16bits, sd32bits };

// A 32-bit picture of the frame, rows top to bottom, pixels B, G, R, A.
struct TSnapshot {
  int Width = 0, Height = 0;
  std::vector<uint8_t> Pixels;
};

class TViewerHost {
 public:
  virtual ~TViewerHost() = default;
  virtual void SetActive(bool active) = 0;
  virtual double FramesPerSecond() = 0;
  virtual void ResetPerformanceMonitor() = 0;
  virtual TSnapshot Snapshot() = 0;
  virtual void BringToFront() = 0;
  // Cursor position in viewer pixels.
  virtual void CursorPos(int& x, int& y) = 0;
  // The two extension flags the cel-shading test looks at.
  virtual bool HasExtension(const std::string& name) = 0;
  // Saves a snapshot as a 32-bit BMP; a file that cannot be created raises EInOutError.
  virtual void SaveSnapshot(const TSnapshot& shot, const std::string& path);
};

struct TGLSceneBuffer {
  TColor BackgroundColor = clr::Black;
};

class TGLFullScreenViewer {
 public:
  int Width = 800, Height = 600;
  TGLScreenDepth ScreenDepth = TGLScreenDepth::sd16bits;
  int RefreshRate = 0;
  int Cursor = 0;  // -1 hides the system pointer
  TGLCamera* Camera = nullptr;
  TGLSceneBuffer Buffer;
  TViewerHost* Host = nullptr;

  bool Active() const { return active_; }
  void SetActive(bool value);

  // Events, wired by the main form.
  std::function<void()> BeforeRender;
  std::function<void(TGLCanvas& canvas)> PostRender;
  std::function<void(uint16_t& key, TShiftState shift)> OnKeyDown;
  std::function<void(uint16_t& key, TShiftState shift)> OnKeyUp;
  std::function<void(TMouseButton button, TShiftState shift, int x, int y)> OnMouseDown;
  std::function<void(TMouseButton button, TShiftState shift, int x, int y)> OnMouseUp;
  std::function<void(TShiftState shift, int x, int y)> OnMouseMove;
  std::function<void(TShiftState shift, int wheelDelta, int x, int y, bool& handled)> OnMouseWheel;

 private:
  bool active_ = false;
};
