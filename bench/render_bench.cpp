// The full-screen view driven like the game: start from the launcher's Start, show the menu, the help page, a
// level with a large construction (stress colours, highlight, grid), the panel's dialog, then measure the
// frame rate on that level. Needs a display (Xvfb: `Xvfb :77 -screen 0 1024x768x24 &`, DISPLAY=:77); works on a
// temporary copy of the game folder, so the real one is never written.
//
//   dt_render_bench GAME_DIR [--size WxH] [--depth 16|32] [--beams N] [--seconds S] [--shots DIR] [--czech]
//
// --shots writes menu.bmp, help.bmp, credits.bmp, confirm.bmp, level.bmp, beams.bmp, zoomed.bmp, freecam.bmp, stress.bmp
// and dialog.bmp into DIR. The result line is
// "frames per second: F (N frames in S s, P beam pieces, WxH)".
#include <SDL.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <sys/resource.h>
#include <unistd.h>
#include <vector>

#include "platform/forms/application.h"
#include "platform/render/snapshot_bmp.h"
#include "platform/window/viewer_window.h"
#include "score/form2.h"
#include "shell/form1.h"

namespace fs = std::filesystem;

namespace {

struct Options {
  std::string GameDir;
  int Width = 1024, Height = 768, Depth = 32;
  int Beams = 300;
  double Seconds = 5;
  std::string ShotsDir;
  bool Czech = false;
};

bool Parse(int argc, char** argv, Options& o) {
  if (argc < 2) return false;
  o.GameDir = argv[1];
  for (int i = 2; i < argc; ++i) {
    std::string a = argv[i];
    auto next = [&]() -> const char* { return i + 1 < argc ? argv[++i] : nullptr; };
    if (a == "--size") {
      const char* v = next();
      if (!v || std::sscanf(v, "%dx%d", &o.Width, &o.Height) != 2) return false;
    } else if (a == "--depth") {
      const char* v = next();
      if (!v) return false;
      o.Depth = std::atoi(v);
    } else if (a == "--beams") {
      const char* v = next();
      if (!v) return false;
      o.Beams = std::atoi(v);
    } else if (a == "--seconds") {
      const char* v = next();
      if (!v) return false;
      o.Seconds = std::atof(v);
    } else if (a == "--shots") {
      const char* v = next();
      if (!v) return false;
      o.ShotsDir = v;
    } else if (a == "--czech") {
      o.Czech = true;
    } else {
      return false;
    }
  }
  return true;
}

double CpuSeconds() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_utime.tv_sec + usage.ru_stime.tv_sec + (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

double Now() { return double(SDL_GetPerformanceCounter()) / double(SDL_GetPerformanceFrequency()); }

class Driver {
 public:
  Driver(TForm1& form, ViewerWindow& viewer) : form_(form), viewer_(viewer) {}

  void Pump() {
    SDL_Event e;
    while (SDL_PollEvent(&e)) viewer_.HandleEvent(e);
  }
  void Run(double seconds) {
    const double end = Now() + seconds;
    while (viewer_.IsOpen() && Now() < end) {
      Pump();
      viewer_.Frame(Now());
    }
  }
  // A key pressed and released through SDL's queue, as the keyboard would.
  void Key(SDL_Keycode key) {
    Hold(key, true);
    Hold(key, false);
  }
  void Hold(SDL_Keycode key, bool down) {
    SDL_Event e{};
    e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    e.key.windowID = viewer_.WindowID();
    e.key.state = down ? SDL_PRESSED : SDL_RELEASED;
    e.key.keysym.sym = key;
    SDL_PushEvent(&e);
    Pump();
    viewer_.Frame(Now());
  }
  void Shot(const std::string& dir, const std::string& name) {
    if (dir.empty()) return;
    SaveSnapshotBmp(viewer_.Snapshot(), dir + "/" + name + ".bmp");
    std::printf("saved %s/%s.bmp\n", dir.c_str(), name.c_str());
  }

 private:
  TForm1& form_;
  ViewerWindow& viewer_;
};

// A large construction over the whole level box: side pairs and deck beams in every material, rolled at
// many angles, with a connector at one end of each beam.
void BuildConstruction(TForm1& f, int pieces) {
  const float w = float(f.CurrentLevel.Width), h = float(f.CurrentLevel.Height);
  const int beams = std::max(1, pieces * 2 / 3);  // two thirds side pairs (2 pieces), one third deck (1 piece)
  const int cols = std::max(1, int(std::ceil(std::sqrt(beams * w / std::max(h, 0.1f)))));
  const int rows = (beams + cols - 1) / cols;
  const float cw = w / cols, ch = h / rows;
  int made = 0;
  for (int i = 0; made < pieces; ++i) {
    const int c = i % cols, r = (i / cols) % rows;
    const float x = -w / 2 + (c + 0.5f) * cw, y = -h / 2 + (r + 0.5f) * ch;
    const int tag = i % 3;
    const bool deck = i % 3 == 2;
    const float length = std::min(cw, ch) * 1.1f;
    const float roll = float((i * 37) % 180);
    for (int side = 0; side < (deck ? 1 : 2) && made < pieces; ++side, ++made) {
      auto* cube = f.userworld->AddNewChild<TGLCube>();
      cube->Tag = tag;
      cube->CubeWidth = 0.05f;
      cube->CubeHeight = length;
      cube->CubeDepth = deck ? 0.8f : 0.05f;
      cube->Position.SetPoint(x, y, deck ? 0.0f : (side == 0 ? 0.4f : -0.4f));
      cube->SetRollAngle(roll);
      cube->Material.MaterialLibrary = &f.GLMaterialLibrary1;
      cube->Material.LibMaterialName = "mat" + std::to_string(tag + 1);
    }
    auto* con = f.userworld->AddNewChild<TGLCube>();
    con->Tag = 3;
    con->CubeWidth = con->CubeHeight = 0.1f;
    con->CubeDepth = 0.8f;
    const float a = roll * 3.14159265f / 180;
    con->Position.SetPoint(x - std::sin(a) * length / 2, y + std::cos(a) * length / 2, 0);
    con->Material.MaterialLibrary = &f.GLMaterialLibrary1;
    con->Material.LibMaterialName = "con";
  }
}

// The stress view: every piece detached from the library and coloured by a made-up load, as a run does.
void ShowStress(TForm1& f) {
  for (int i = 0; i < f.userworld->Count(); ++i) {
    auto* c = dynamic_cast<TGLCube*>(f.userworld->Children(i));
    if (!c || c->Tag > 2) continue;
    const float r = float((i * 7919) % 130) / 100.0f;
    TColor& d = c->Material.FrontProperties.Diffuse;
    d = r <= 0.5f ? TColor{2 * r, 1, 0, 1} : r <= 1 ? TColor{1, 1 - r, 0, 1} : TColor{1, 0, 0, 1};
    c->Material.MaterialLibrary = nullptr;
  }
}

// The hover highlight on a few pieces.
void Highlight(TForm1& f, int count) {
  for (int i = 0; i < f.userworld->Count() && count > 0; i += 17) {
    auto* c = dynamic_cast<TGLCube*>(f.userworld->Children(i));
    if (!c || c->Tag > 2) continue;
    c->Material.MaterialLibrary = nullptr;
    c->Material.FrontProperties.Diffuse = {1, 1, 0, 1};
    --count;
  }
}

}  // namespace

int main(int argc, char** argv) {
  Options o;
  if (!Parse(argc, argv, o)) {
    std::fprintf(stderr,
                 "usage: %s GAME_DIR [--size WxH] [--depth 16|32] [--beams N] [--seconds S] [--shots DIR] "
                 "[--czech]\n",
                 argv[0]);
    return 2;
  }
  if (!o.ShotsDir.empty()) o.ShotsDir = fs::absolute(o.ShotsDir).string();
  const fs::path work = fs::temp_directory_path() / ("dt_render_bench_" + std::to_string(getpid()));
  fs::remove_all(work);
  fs::copy(o.GameDir, work, fs::copy_options::recursive);

  if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_TIMER | SDL_INIT_EVENTS) != 0) {
    std::fprintf(stderr, "SDL: %s\n", SDL_GetError());
    return 1;
  }
  int status = 0;
  {
    Application().Title = "Drumtopple";
    auto form = std::make_unique<TForm1>();
    ViewerWindow viewer(*form);
    Driver drive(*form, viewer);
    try {
      form->GameFolder = work.string();
      form->FormCreate({"/FPS"});
      int index = -1;
      for (int i = 0; i < int(Resolutions.size()); ++i)
        if (Resolutions[i][0] == o.Width && Resolutions[i][1] == o.Height) index = i;
      if (index < 0) throw std::runtime_error("size is not one of the launcher's resolutions");
      form->ComboBox1.ItemIndex = index;
      form->ComboBox2.ItemIndex = o.Depth == 16 ? 0 : 1;
      form->SpeedButton1.Down = o.Czech;
      form->SpeedButton2.Down = !o.Czech;
      form->Button1Click(&form->Button1);
      if (!viewer.IsOpen()) throw std::runtime_error("the viewer did not open");

      drive.Run(1.0);
      drive.Shot(o.ShotsDir, "menu");
      for (int i = 0; i < 3; ++i) drive.Key(SDLK_DOWN);
      drive.Key(SDLK_RETURN);
      drive.Run(0.3);
      drive.Shot(o.ShotsDir, "help");
      drive.Key(SDLK_ESCAPE);
      drive.Key(SDLK_UP);
      drive.Key(SDLK_RETURN);
      drive.Run(0.3);
      drive.Shot(o.ShotsDir, "credits");
      drive.Key(SDLK_ESCAPE);
      drive.Key(SDLK_UP);
      drive.Key(SDLK_RETURN);  // restart: the yes/no question
      drive.Run(0.3);
      drive.Shot(o.ShotsDir, "confirm");
      drive.Key(SDLK_ESCAPE);  // marks No
      drive.Key(SDLK_RETURN);
      for (int i = 0; i < 3; ++i) drive.Key(SDLK_UP);
      drive.Key(SDLK_RETURN);
      if (form->InMenu) throw std::runtime_error("no level started");
      SDL_WarpMouseInWindow(nullptr, o.Width / 3, o.Height / 2);
      drive.Run(0.5);
      drive.Shot(o.ShotsDir, "level");
      BuildConstruction(*form, o.Beams);
      Highlight(*form, 3);
      form->GLCheckBox5->SetChecked(true);
      drive.Run(1.2);
      drive.Shot(o.ShotsDir, "beams");
      form->GLCamera1->Position.Z = 20;
      drive.Run(0.3);
      drive.Shot(o.ShotsDir, "zoomed");
      form->GLCamera1->Position.Z = 5;
      drive.Hold(SDLK_F4, true);
      drive.Run(0.3);
      drive.Shot(o.ShotsDir, "freecam");
      drive.Hold(SDLK_F4, false);
      form->GLCheckBox5->SetChecked(false);
      ShowStress(*form);
      drive.Run(0.3);
      drive.Shot(o.ShotsDir, "stress");

      // The measurement: the stress view of the construction, as during a run.
      drive.Run(0.5);
      const double start = Now();
      const double cpuStart = CpuSeconds();
      int frames = 0;
      while (Now() - start < o.Seconds) {
        drive.Pump();
        viewer.Frame(Now());
        ++frames;
      }
      const double elapsed = Now() - start;
      const double cpu = CpuSeconds() - cpuStart;
      int pieces = 0;
      for (int i = 0; i < form->userworld->Count(); ++i)
        if (form->userworld->Children(i)->Tag <= 2) ++pieces;
      std::printf("frames per second: %.1f (%d frames in %.2f s, %d beam pieces, %dx%d)\n", frames / elapsed,
                  frames, elapsed, pieces, o.Width, o.Height);
      // Processor time of all the program's threads (the software renderer's included) per frame: on a
      // shared machine this is the steadier figure of what a frame costs.
      std::printf("processor time per frame: %.1f ms (%.2f processors busy)\n", cpu / frames * 1000,
                  cpu / elapsed);

      drive.Key(SDLK_ESCAPE);
      drive.Run(0.3);
      drive.Shot(o.ShotsDir, "dialog");
    } catch (const std::exception& e) {
      std::fprintf(stderr, "render bench: %s\n", e.what());
      status = 1;
    }
    for (const std::string& m : Application().Messages) std::fprintf(stderr, "reported: %s\n", m.c_str());
    viewer.SetActive(false);
  }
  SDL_Quit();
  fs::remove_all(work);
  return status;
}
