// What surrounds the game itself: help and credits pictures, screenshots, the pointer drawn over a level,
// the frame-rate read-out and the one-time cel-shading test.
#include "menu/screens.h"

#include "platform/os/errors.h"
#include "platform/os/game_paths.h"
#include "shell/form1.h"
#include "text/text_format.h"

// Uses one sprite, bmp, as a scrolling page and adds the work done around each frame. ShowPicture
// places the page with its top edge at the top of the screen, so it must run before the scroll
// methods, which only shift the centre. The render handlers split on InMenu: menu sound before a
// frame, pointer drawing after a level frame.
void TForm1::ShowPicture(bool help) {
  const float w = static_cast<float>(GLFullScreenViewer1.Width);
  bmp->Visible = true;
  bmp->Material.MaterialLibrary = &GLMaterialLibrary1;
  bmp->Material.LibMaterialName = (help ? "help_" : "credits_") + LanguageCode;
  bmp->Width = w;
  // The height keeps the picture's proportions: a viewer 1280 wide gives a help page 1750 high.
  bmp->Height =
      static_cast<float>(static_cast<double>(GLFullScreenViewer1.Width * (help ? 1400 : 1250)) / 1024.0);
  bmp->Position.X = w / 2;
  bmp->Position.Y = bmp->Height / 2;
}

// A step that would cross a limit is refused whole, so an edge never passes the screen's edge.
void TForm1::ScrollPictureUp() {
  const float y = bmp->Position.Y - 10;
  // With a screen 768 high and a page 1400 high the limit is 68, so the centre stops at 70.
  if (y >= GLFullScreenViewer1.Height - bmp->Height / 2) bmp->Position.Y = y;
}

void TForm1::ScrollPictureDown() {
  const float y = bmp->Position.Y + 10;
  if (y <= bmp->Height / 2) bmp->Position.Y = y;
}

void TForm1::HidePicture() {
  bmp->Visible = false;
}

void TForm1::TakeScreenshot() {
  // Counting starts at 1 each time, so a gap in the numbering is filled first.
  int n = 1;
  std::string name = menu::ScreenshotName(n);
  while (os::FileExists(name)) name = menu::ScreenshotName(++n);
  if (!GLFullScreenViewer1.Host)
    throw EInOutError("Cannot save \"" + os::GamePath(name) + "\": no frame is shown");
  GLFullScreenViewer1.Host->SaveSnapshot(GLFullScreenViewer1.Host->Snapshot(), os::GamePath(name));
}

void TForm1::GLFullScreenViewer1BeforeRender() {
  if (InMenu) Sound.MenuFrame(GLCadencer2.CurrentTime());  // thunder with the menu's lightning
  if (ShaderTestDone) return;
  TViewerHost* host = GLFullScreenViewer1.Host;
  const bool supported =
      host && host->HasExtension("GL_ARB_vertex_program") && host->HasExtension("GL_ARB_vertex_blend");
  // A null host counts as unsupported too, and the shaders stay off because the test runs once.
  if (!supported)
    for (auto& material : GLMaterialLibrary1.Materials) material->Shader = nullptr;
  ShaderTestDone = true;
}

void TForm1::GLFullScreenViewer1PostRender(TGLCanvas& canvas) {
  if (InMenu) return;
  LevelDrawn = true;
  int x = 0, y = 0;
  if (GLFullScreenViewer1.Host) GLFullScreenViewer1.Host->CursorPos(x, y);
  const float fx = static_cast<float>(x), fy = static_cast<float>(y);
  // A wide faint ring under a thin stronger one gives the circle a soft edge.
  canvas.PenColor = clr::White;
  canvas.PenAlpha = 0.4f;
  canvas.PenWidth = 6;
  canvas.Ellipse(fx - 16, fy - 16, fx + 16, fy + 16);
  canvas.PenAlpha = 0.75f;
  canvas.PenWidth = 2;
  canvas.Ellipse(fx - 16, fy - 16, fx + 16, fy + 16);
  canvas.PenAlpha = 0.3f;
  canvas.PenWidth = 2;
  canvas.Line(fx, fy - 16, fx, fy + 16);
  canvas.Line(fx - 16, fy, fx + 16, fy);
}

void TForm1::AsyncTimer1Timer() {
  TViewerHost* host = GLFullScreenViewer1.Host;
  const long double fps = host ? host->FramesPerSecond() : 0;
  FPSLabel->Text = text::Format("%.1f FPS", {fps});
  // Resetting after the read makes the next figure cover only the time since this tick.
  if (host) host->ResetPerformanceMonitor();
}
