// The full-screen view driven like the game: start from the launcher's Start, show the menu, the help page, a
// level with a large construction (stress colours, highlight, grid), the panel's dialog, and measure what a
// frame costs. Needs a display (Xvfb: `Xvfb :77 -screen 0 1024x768x24 &`, DISPLAY=:77); works on a temporary
// copy of the game folder, so the real one is never written.
//
//   dt_render_bench GAME_DIR [--size WxH] [--depth 16|32] [--beams N] [--seconds S] [--shots DIR]
//                   [--reference DIR] [--czech]
//
// --reference DIR compares the menu, level, beams, zoomed, freecam, stress and dialog pictures with
// DIR/NAME.bmp (bench/reference holds them as PNG, drawn by the renderer before whole frames were made cheap;
// the table script converts them): how many pixels differ and by how much; a difference a player could see
// fails the run. With --shots, the pictures compared are written as ref-NAME.bmp.
//
// --shots writes menu.bmp, help.bmp, credits.bmp, confirm.bmp, level.bmp, beams.bmp, zoomed.bmp, freecam.bmp,
// stress.bmp and dialog.bmp into DIR, and the pairs of the still-picture check (check-*-kept.bmp and
// check-*-whole.bmp).
//
// Costs are processor time per frame of the whole process (the software renderer's threads included, from
// CLOCK_PROCESS_CPUTIME_ID): on a shared machine it is the steadier figure. Each is taken after the frames it
// takes the renderer to keep the still part of the picture. Measured:
//   - the floor: a frame that only clears, and one that only draws the level's background picture over the
//     whole frame (both drawn whole every frame);
//   - the building view with the pointer moving over the construction, split by what it adds layer by layer
//     (sky and background, walls with anchors, boards and grid, beams and outlines, HUD and GUI, pointer);
//   - the same view drawn whole every frame (as while the camera moves);
//   - a running simulation: every piece moves and changes its stress colour every frame;
//   - the menu, with the lightning's and the HUD's share;
//   - the camera moving: panned and zoomed every frame for the whole run.
// Each of the building view (pointer moving), the simulation, the camera moving and the background-only frame
// is printed as a ratio to the clear-only frame of the same run beside its goal ("goal ..." lines), and where
// the time of the camera-moving, building and simulation frames goes, pass by pass ("passes ..." lines).
// The still-picture check draws the menu, the building view (just after the pointer crossed beams, and at
// rest), the simulation and the zoomed view once from the kept picture and once whole, both off-screen as a
// snapshot does and in the window's own buffer as the player sees it, and compares the pictures pixel by
// pixel (kept against whole, the snapshot against the window); any difference fails the run. Result lines:
// "frames per second: F (...)", "processor time per frame: T ms (...)" and "cost ..." lines.
#include <SDL.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/forms/application.h"
#include "platform/os/memory.h"
#include "platform/render/pass_timing.h"
#include "platform/render/scene_renderer.h"
#include "platform/render/snapshot_bmp.h"
#include "platform/scene/thor_fx.h"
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
  std::string ReferenceDir;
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
    } else if (a == "--reference") {
      const char* v = next();
      if (!v) return false;
      o.ReferenceDir = v;
    } else if (a == "--czech") {
      o.Czech = true;
    } else {
      return false;
    }
  }
  return true;
}

double Now() {
  return double(SDL_GetPerformanceCounter()) / double(SDL_GetPerformanceFrequency());
}

// The largest resident size of the process since the last ResetPeak (VmHWM), in kB.
long ProcessPeakKb() {
  FILE* f = std::fopen("/proc/self/status", "r");
  if (!f) return 0;
  char line[256];
  long kb = 0;
  while (std::fgets(line, sizeof line, f))
    if (std::strncmp(line, "VmHWM:", 6) == 0) kb = std::atol(line + 6);
  std::fclose(f);
  return kb;
}

// Starts the largest resident size anew from the present one (Linux: 5 in clear_refs), so the pictures the
// benchmark itself holds for its checks do not count in what the game needs while it is played.
void ResetPeak() {
  if (FILE* f = std::fopen("/proc/self/clear_refs", "w")) {
    std::fputs("5", f);
    std::fclose(f);
  }
}

// Processor time of every thread of the process.
double ProcessCpuSeconds() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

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
  // Frames drawn as the game draws them, each after the given change to the scene (frame number).
  struct Cost {
    double CpuMs = 0, Fps = 0;
    int Frames = 0;
    unsigned long Builds = 0, SettledBuilds = 0, FromCache = 0;
  };
  Cost Measure(double seconds, const std::function<void(int)>& everyFrame = {}, int warmUpFrames = 80) {
    int frame = 0;
    auto one = [&] {
      if (everyFrame) everyFrame(frame);
      ++frame;
      Pump();
      viewer_.Frame(Now());
    };
    ResetPeak();
    // Enough frames for still objects to settle into the kept picture.
    for (int i = 0; i < warmUpFrames; ++i) one();
    const SceneRenderer::Counters before = viewer_.Renderer()->Stats();
    const double start = Now(), cpuStart = ProcessCpuSeconds();
    Cost cost;
    while (cost.Frames < 20 || Now() - start < seconds) {
      one();
      ++cost.Frames;
    }
    const double elapsed = Now() - start;
    cost.CpuMs = (ProcessCpuSeconds() - cpuStart) / cost.Frames * 1000;
    cost.Fps = cost.Frames / elapsed;
    cost.Builds = viewer_.Renderer()->Stats().CacheBuilds - before.CacheBuilds;
    cost.SettledBuilds = viewer_.Renderer()->Stats().SettledBuilds - before.SettledBuilds;
    cost.FromCache = viewer_.Renderer()->Stats().FromCache - before.FromCache;
    peakKb_ = std::max(peakKb_, ProcessPeakKb());
    return cost;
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
  // Where a frame's time goes, pass by pass, over the given time (each pass waited for, so the frames are
  // slower than measured without): "passes NAME: pass ms, ..." per frame.
  void Passes(const std::string& name, double seconds, const std::function<void(int)>& everyFrame = {}) {
    PassTiming& timing = viewer_.Renderer()->Timing();
    int frame = 0;
    for (; frame < 30; ++frame) {
      if (everyFrame) everyFrame(frame);
      Pump();
      viewer_.Frame(Now());
    }
    timing.SetOn(true);
    const double end = Now() + seconds;
    int frames = 0;
    for (; frames < 20 || Now() < end; ++frames, ++frame) {
      if (everyFrame) everyFrame(frame);
      Pump();
      viewer_.Frame(Now());
    }
    std::vector<std::pair<double, std::string>> passes;
    double total = 0;
    for (const auto& [pass, ms] : timing.Totals()) {
      passes.push_back({ms / frames, pass});
      total += ms / frames;
    }
    timing.SetOn(false);
    std::sort(passes.rbegin(), passes.rend());
    std::printf("passes %s (%.2f ms a frame with a wait after each pass):", name.c_str(), total);
    for (const auto& [ms, pass] : passes)
      if (ms >= 0.005) std::printf(" %s %.2f;", pass.c_str(), ms);
    std::printf("\n");
  }
  // The picture as it stands against the one kept from the renderer before its whole frames were made cheap
  // (REFERENCE_DIR/NAME.bmp): how many pixels differ and by how much. Texts that follow the clock (frame
  // rate, building time) are fixed first so both pictures show the same. Returns false when the difference is
  // one a player could see.
  bool AgainstReference(TForm1& f, const std::string& shotsDir, const std::string& referenceDir,
                        const std::string& name) {
    if (shotsDir.empty() && referenceDir.empty()) return true;
    // The pointer at one place, and the beams it lights settled.
    SDL_WarpMouseInWindow(nullptr, f.GLFullScreenViewer1.Width / 3, f.GLFullScreenViewer1.Height / 2);
    Run(0.3);
    const bool fps = f.FPSLabel->Visible;
    const std::string time = f.GLLabel13->Caption;
    f.FPSLabel->Visible = false;
    f.GLLabel13->Caption = "Time: 0:00:00";
    const TSnapshot now = viewer_.Snapshot();
    f.FPSLabel->Visible = fps;
    f.GLLabel13->Caption = time;
    if (!shotsDir.empty()) SaveSnapshotBmp(now, shotsDir + "/ref-" + name + ".bmp");
    if (referenceDir.empty()) return true;
    const std::string path = referenceDir + "/" + name + ".bmp";
    SDL_Surface* loaded = SDL_LoadBMP(path.c_str());
    if (!loaded) throw std::runtime_error("no reference picture " + path);
    SDL_Surface* ref = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_ARGB8888, 0);
    SDL_FreeSurface(loaded);
    if (!ref || ref->w != now.Width || ref->h != now.Height)
      throw std::runtime_error("reference picture " + path + " has another size");
    // Byte for byte, in the snapshot's order (blue, green, red, alpha).
    long differ = 0, visible = 0;
    int largest = 0;
    double sum = 0;
    for (int y = 0; y < ref->h; ++y) {
      const auto* row = static_cast<const uint8_t*>(ref->pixels) + size_t(y) * size_t(ref->pitch);
      for (int x = 0; x < ref->w; ++x) {
        const uint8_t* a = &now.Pixels[(size_t(y) * size_t(now.Width) + size_t(x)) * 4];
        const uint8_t* b = row + size_t(x) * 4;
        int most = 0;
        for (int c = 0; c < 3; ++c) {
          const int d = std::abs(int(a[c]) - int(b[c]));
          most = std::max(most, d);
          sum += d;
        }
        differ += most > 0;
        visible += most > kVisibleStep;
        largest = std::max(largest, most);
      }
    }
    SDL_FreeSurface(ref);
    const double pixels = double(now.Width) * now.Height;
    const double mean = sum / (pixels * 3);
    const bool ok = visible <= kVisiblePixels * pixels && mean <= kVisibleMean;
    std::printf(
        "reference picture %s: %ld of %.0f pixels differ, %ld by more than %d of 255 in a channel, largest "
        "difference %d, mean %.3f of 255 %s\n",
        name.c_str(), differ, pixels, visible, kVisibleStep, largest, mean, ok ? "(unseen)" : "(SEEN)");
    return ok;
  }
  // What no player sees: smooth shading off by a few steps (the walls' mirror picture read at their corners
  // loses faint streaks of up to 21 steps, 3 on average over the walls), a mean difference over the frame of
  // two steps in 255, and a few stray pixels along edges (a thousandth of the frame) off by more than 24.
  static constexpr int kVisibleStep = 24;
  static constexpr double kVisiblePixels = 0.001, kVisibleMean = 2.0;
  // The frame as it stands, once started from the kept still picture and once drawn whole, both off-screen
  // (as a snapshot draws it) and in the window (as the player sees it), and the snapshot against the window:
  // the number of pixels that differ in all three comparisons.
  long StillPictureCheck(const std::string& dir, const std::string& name) {
    long differ = 0;
    const TSnapshot whole = KeptAgainstWhole(
        dir, name, "", [&] { return viewer_.Snapshot(); }, differ);
    const TSnapshot window = KeptAgainstWhole(
        dir, name, "-window", [&] { return viewer_.WindowSnapshot(); }, differ);
    if (window.Pixels.empty())
      std::printf("still picture check, %s: the window has another size, not compared\n", name.c_str());
    else
      differ += Compare(name + ", snapshot against the window", whole, window);
    return differ;
  }

 private:
  static long Compare(const std::string& what, const TSnapshot& a, const TSnapshot& b) {
    if (a.Width != b.Width || a.Height != b.Height || a.Pixels.empty())
      throw std::runtime_error(what + ": no picture to compare");
    long differ = 0;
    for (size_t i = 0; i < a.Pixels.size(); i += 4)
      if (std::memcmp(&a.Pixels[i], &b.Pixels[i], 4) != 0) ++differ;
    std::printf("still picture check, %s: %ld of %d pixels differ\n", what.c_str(), differ,
                a.Width * a.Height);
    return differ;
  }
  // One way of taking the picture, with the kept picture and without; the picture drawn whole (empty when
  // that way gives none).
  TSnapshot KeptAgainstWhole(const std::string& dir, const std::string& name, const std::string& way,
                             const std::function<TSnapshot()>& shoot, long& differ) {
    SceneRenderer& renderer = *viewer_.Renderer();
    renderer.SetStillCache(true);
    const unsigned long before = renderer.Stats().FromCache;
    const TSnapshot kept = shoot();
    if (kept.Pixels.empty()) return {};
    if (renderer.Stats().FromCache == before)
      throw std::runtime_error(name + way + ": the kept picture was not used (" +
                               std::to_string(renderer.Stats().FromCache) + " of " +
                               std::to_string(renderer.Stats().Frames) + " frames so far, " +
                               std::to_string(renderer.Stats().CacheBuilds) + " builds)");
    renderer.SetStillCache(false);
    const TSnapshot whole = shoot();
    renderer.SetStillCache(true);
    if (!dir.empty()) {
      SaveSnapshotBmp(kept, dir + "/check-" + name + way + "-kept.bmp");
      SaveSnapshotBmp(whole, dir + "/check-" + name + way + "-whole.bmp");
    }
    differ += Compare(name + (way.empty() ? "" : ", " + way.substr(1)), kept, whole);
    return whole;
  }

  TForm1& form_;
  ViewerWindow& viewer_;

 public:
  // The largest resident size over the measured stretches (warm-up included), in kB.
  long PeakKb() const { return peakKb_; }

 private:
  long peakKb_ = 0;
};

// A large construction over the whole level box: side pairs and deck beams in every material, rolled at
// many angles, with a connector at one end of each beam.
void BuildConstruction(TForm1& f, int pieces) {
  const float w = float(f.Core.Level.CurrentLevel.Width), h = float(f.Core.Level.CurrentLevel.Height);
  const int beams =
      std::max(1, pieces * 2 / 3);  // two thirds side pairs (2 pieces), one third deck (1 piece)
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
      auto* cube = f.Core.Level.userworld->AddNewChild<TGLCube>();
      cube->Tag = tag;
      cube->CubeWidth = 0.05f;
      cube->CubeHeight = length;
      cube->CubeDepth = deck ? 0.8f : 0.05f;
      cube->Position.SetPoint(x, y, deck ? 0.0f : (side == 0 ? 0.4f : -0.4f));
      cube->SetRollAngle(roll);
      cube->Material.MaterialLibrary = &f.GLMaterialLibrary1;
      cube->Material.LibMaterialName = "mat" + std::to_string(tag + 1);
      // The core's record of the piece the cube shows, so the pointer finds it as it finds a built one.
      editor::Piece piece;
      piece.Material = tag;
      piece.Layout = deck ? editor::PieceLayout::Deck
                          : (side == 0 ? editor::PieceLayout::PairFront : editor::PieceLayout::PairBack);
      piece.X = x;
      piece.Y = y;
      piece.Z = cube->Position.Z;
      piece.Roll = roll;
      piece.Width = cube->CubeWidth;
      piece.Height = cube->CubeHeight;
      piece.Depth = cube->CubeDepth;
      piece.Cube = cube;
      f.Core.Construction.Pieces.Add(piece);
    }
    auto* con = f.Core.Level.userworld->AddNewChild<TGLCube>();
    con->Tag = 3;
    con->CubeWidth = con->CubeHeight = 0.1f;
    con->CubeDepth = 0.8f;
    const float a = roll * 3.14159265f / 180;
    con->Position.SetPoint(x - std::sin(a) * length / 2, y + std::cos(a) * length / 2, 0);
    con->Material.MaterialLibrary = &f.GLMaterialLibrary1;
    con->Material.LibMaterialName = "con";
    editor::Piece connector;
    connector.Material = 3;
    connector.Layout = editor::PieceLayout::Connector;
    connector.X = con->Position.X;
    connector.Y = con->Position.Y;
    connector.Width = connector.Height = 0.1f;
    connector.Depth = 0.8f;
    connector.Cube = con;
    f.Core.Construction.Pieces.Add(connector);
  }
}

// The stress view: every piece detached from the library and coloured by a made-up load, as a run does.
void ShowStress(TForm1& f) {
  for (int i = 0; i < f.Core.Level.userworld->Count(); ++i) {
    auto* c = dynamic_cast<TGLCube*>(f.Core.Level.userworld->Children(i));
    if (!c || c->Tag > 2) continue;
    const float r = float((i * 7919) % 130) / 100.0f;
    TColor& d = c->Material.FrontProperties.Diffuse;
    d = r <= 0.5f ? TColor{2 * r, 1, 0, 1} : r <= 1 ? TColor{1, 1 - r, 0, 1} : TColor{1, 0, 0, 1};
    c->Material.MaterialLibrary = nullptr;
  }
}

// The hover highlight on a few pieces.
void Highlight(TForm1& f, int count) {
  for (int i = 0; i < f.Core.Level.userworld->Count() && count > 0; i += 17) {
    auto* c = dynamic_cast<TGLCube*>(f.Core.Level.userworld->Children(i));
    if (!c || c->Tag > 2) continue;
    c->Material.MaterialLibrary = nullptr;
    c->Material.FrontProperties.Diffuse = {1, 1, 0, 1};
    --count;
  }
}

// Which layers of the level frame are drawn; the others are hidden while a cost is measured.
struct LevelLayers {
  bool Sky, Background, Walls, Beams, Gui, Pointer;
};

// Hides and shows the level scene's layers, and puts everything back as it was when it ends.
class LevelLayerSwitch {
 public:
  explicit LevelLayerSwitch(TForm1& f) : f_(f), postRender_(f.GLFullScreenViewer1.PostRender) {
    for (TGLBaseSceneObject* o : Objects()) saved_.push_back(o->Visible);
  }
  ~LevelLayerSwitch() {
    auto objects = Objects();
    for (size_t i = 0; i < objects.size(); ++i) objects[i]->Visible = saved_[i];
    f_.GLFullScreenViewer1.PostRender = postRender_;
  }
  void Show(const LevelLayers& l) {
    auto objects = Objects();
    for (size_t i = 0; i < objects.size(); ++i) objects[i]->Visible = saved_[i];
    f_.GLEarthSkyDome1->Visible = l.Sky;
    for (int i = 0; i < f_.Core.Level.world->Count(); ++i) {
      TGLBaseSceneObject* o = f_.Core.Level.world->Children(i);
      o->Visible = dynamic_cast<TGLPlane*>(o) ? l.Background : l.Walls;
    }
    f_.Core.Level.aimdummy->Visible = l.Walls;
    f_.grid->Visible = f_.grid->Visible && l.Walls;
    f_.Core.Level.userworld->Visible = l.Beams;
    f_.pointhlg->Visible = f_.pointhlg->Visible && l.Beams;
    f_.GUI->Visible = l.Gui;
    f_.FPSLabel->Visible = f_.FPSLabel->Visible && l.Gui;
    f_.GLFullScreenViewer1.PostRender = l.Pointer ? postRender_ : nullptr;
  }

 private:
  std::vector<TGLBaseSceneObject*> Objects() const {
    std::vector<TGLBaseSceneObject*> all = {
        f_.GLEarthSkyDome1, f_.Core.Level.aimdummy, f_.grid, f_.Core.Level.userworld, f_.pointhlg, f_.GUI,
        f_.FPSLabel};
    for (int i = 0; i < f_.Core.Level.world->Count(); ++i) all.push_back(f_.Core.Level.world->Children(i));
    return all;
  }
  TForm1& f_;
  std::function<void(TGLCanvas&)> postRender_;
  std::vector<bool> saved_;
};

// The menu scene's lightning sources and its HUD objects (title, texts, game menu, picture), shown or hidden.
void ShowMenuLayers(TForm1& f, bool lightning, bool hud, std::vector<bool>& saved) {
  TGLBaseSceneObject& root = f.GLScene2.Objects;
  if (saved.empty())
    for (int i = 0; i < root.Count(); ++i) saved.push_back(root.Children(i)->Visible);
  for (int i = 0; i < root.Count(); ++i) {
    TGLBaseSceneObject* o = root.Children(i);
    const bool bolt = o->GetBehaviour<TGLBThorFX>() != nullptr;
    const bool holder = o->Count() > 0 && !bolt;  // the camera's holder
    o->Visible = saved[i] && (holder || (bolt ? lightning : hud));
  }
}

// A camera distance at which the level's background plane covers the whole frame.
float BackgroundFillingDistance(const TForm1& f, int width, int height) {
  for (int i = 0; i < f.Core.Level.world->Count(); ++i)
    if (auto* plane = dynamic_cast<TGLPlane*>(f.Core.Level.world->Children(i))) {
      const float halfWidthPerUnit = 512 * 25.4f / (96 * f.GLCamera1->FocalLength);
      const float halfHeightPerUnit = halfWidthPerUnit * height / width;
      return 0.95f * std::min(plane->Width / 2 / halfWidthPerUnit, plane->Height / 2 / halfHeightPerUnit);
    }
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  // As the game does (src/main.cpp): the peak it measures is the game's.
  os::ReturnLargeBlocksToSystem();
  Options o;
  if (!Parse(argc, argv, o)) {
    std::fprintf(stderr,
                 "usage: %s GAME_DIR [--size WxH] [--depth 16|32] [--beams N] [--seconds S] [--shots DIR] "
                 "[--reference DIR] [--czech]\n",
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
    forms::Application().Title = "Drumtopple";
    auto form = std::make_unique<TForm1>();
    ViewerWindow viewer(WindowBinding{*form, form->GLFullScreenViewer1, form->AsyncTimer1, form->GLCadencer1,
                                      form->GLCadencer2, form->GLScene1, form->GLScene2, form->GLGuiLayout1});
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
      bool unseen = true;
      {
        std::vector<bool> saved;
        ShowMenuLayers(*form, false, true, saved);  // the lightning is never drawn the same twice
        unseen = drive.AgainstReference(*form, o.ShotsDir, o.ReferenceDir, "menu") && unseen;
        ShowMenuLayers(*form, true, true, saved);
      }
      // The menu: whole, with the lightning alone, and cleared only.
      const Driver::Cost menuFull = drive.Measure(std::max(0.5, o.Seconds / 4));
      const long menuDiffer = drive.StillPictureCheck(o.ShotsDir, "menu");
      std::vector<bool> menuSaved;
      ShowMenuLayers(*form, true, false, menuSaved);
      const Driver::Cost menuBolts = drive.Measure(std::max(0.5, o.Seconds / 4));
      ShowMenuLayers(*form, false, false, menuSaved);
      const Driver::Cost menuClear = drive.Measure(std::max(0.5, o.Seconds / 4));
      ShowMenuLayers(*form, true, true, menuSaved);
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
      unseen = drive.AgainstReference(*form, o.ShotsDir, o.ReferenceDir, "level") && unseen;
      // The grid is off as a level starts: the HUD is kept over the settled picture itself.
      const long levelDiffer = drive.StillPictureCheck(o.ShotsDir, "level, no grid");
      BuildConstruction(*form, o.Beams);
      Highlight(*form, 3);
      form->GLCheckBox5->SetChecked(true);
      drive.Run(1.2);
      drive.Shot(o.ShotsDir, "beams");
      unseen = drive.AgainstReference(*form, o.ShotsDir, o.ReferenceDir, "beams") && unseen;

      // The building view, layer by layer, then whole with the pointer moving over the construction.
      const double part = std::max(0.5, o.Seconds / 4);
      std::vector<Driver::Cost> layers;
      Driver::Cost clearOnly, backgroundOnly, backgroundDrawn, building, buildingWhole;
      {
        LevelLayerSwitch layerSwitch(*form);
        const LevelLayers steps[] = {
            {false, false, false, false, false, false}, {true, true, false, false, false, false},
            {true, true, true, false, false, false},    {true, true, true, true, false, false},
            {true, true, true, true, true, false},      {true, true, true, true, true, true}};
        for (const LevelLayers& step : steps) {
          layerSwitch.Show(step);
          layers.push_back(drive.Measure(part));
        }
        // The floor, drawn whole every frame: nothing but clearing, and the background picture over the
        // whole frame.
        viewer.Renderer()->SetStillCache(false);
        layerSwitch.Show(steps[0]);
        clearOnly = drive.Measure(part);
        layerSwitch.Show({false, true, false, false, false, false});
        const float z = form->GLCamera1->Position.Z;
        form->GLCamera1->Position.Z = -0.99f + BackgroundFillingDistance(*form, o.Width, o.Height);
        backgroundOnly = drive.Measure(part);
        drive.Shot(o.ShotsDir, "floor-background");
        // The same frame with the picture read at every pixel, as while the camera moves: the camera nudged
        // by a ten-thousandth of a unit every frame, so that no picture kept at the size shown fits.
        const float filling = form->GLCamera1->Position.Z;
        backgroundDrawn = drive.Measure(
            part, [&](int frame) { form->GLCamera1->Position.Z = filling + (frame % 2 ? 1e-4f : 0.0f); });
        form->GLCamera1->Position.Z = filling;
        form->GLCamera1->Position.Z = z;
        viewer.Renderer()->SetStillCache(true);
      }
      // The clear-only frame again, at other times of the run: on a shared machine one stretch can catch a
      // busy spell, so the ratios take the middle one of three.
      std::vector<double> clears = {clearOnly.CpuMs};
      auto clearAgain = [&] {
        LevelLayerSwitch layerSwitch(*form);
        layerSwitch.Show({false, false, false, false, false, false});
        viewer.Renderer()->SetStillCache(false);
        clears.push_back(drive.Measure(part).CpuMs);
        viewer.Renderer()->SetStillCache(true);
      };
      auto circle = [&](int frame) {
        const double a = frame * 0.05;
        SDL_WarpMouseInWindow(nullptr, int(o.Width / 2 + o.Width / 4 * std::cos(a)),
                              int(o.Height / 2 + o.Height / 4 * std::sin(a)));
      };
      // Warmed up over one round of the pointer: the first time it crosses a beam, the beam's highlight
      // redraws the still picture once; from then on only the settled objects are redrawn.
      building = drive.Measure(o.Seconds, circle, 200);
      // The help and credits pages, shown before the level, are not drawn in it: their pictures are let go.
      std::printf("large pictures on the card while the level is played: %d\n",
                  viewer.Renderer()->LargePictures());
      viewer.Renderer()->SetStillCache(false);
      buildingWhole = drive.Measure(part, circle);
      viewer.Renderer()->SetStillCache(true);
      // Right after the pointer crossed beams, with their highlights still drawn live over the kept picture.
      for (int frame = 0; frame < 12; ++frame) {
        circle(frame);
        drive.Pump();
        viewer.Frame(Now());
      }
      long differ = menuDiffer + levelDiffer + drive.StillPictureCheck(o.ShotsDir, "hover");
      drive.Run(0.3);
      differ += drive.StillPictureCheck(o.ShotsDir, "building");

      // The camera moving for the whole run, panned and zoomed every frame (the arrows, the wheel or the
      // middle button held), the pointer standing; then a frame after it stops, from the kept pictures.
      const TGLCoordinates home = form->GLCamera1->Position;
      auto moving = [&](int frame) {
        TGLCoordinates& at = form->GLCamera1->Position;
        at.X = home.X + 1.5f * float(std::sin(frame * 0.031));
        at.Y = home.Y + 1.0f * float(std::sin(frame * 0.023));
        at.Z = std::clamp(home.Z + 1.5f * float(std::sin(frame * 0.019)), 2.0f, 25.0f);
      };
      const Driver::Cost cameraMoving = drive.Measure(o.Seconds, moving, 20);
      drive.Run(0.3);
      differ += drive.StillPictureCheck(o.ShotsDir, "camera-stopped");
      drive.Passes("camera moving", 1, moving);
      form->GLCamera1->Position = home;
      drive.Run(0.3);
      drive.Passes("building, pointer moving", 1, circle);

      form->GLCamera1->Position.Z = 20;
      drive.Run(0.3);
      drive.Shot(o.ShotsDir, "zoomed");
      unseen = drive.AgainstReference(*form, o.ShotsDir, o.ReferenceDir, "zoomed") && unseen;
      differ += drive.StillPictureCheck(o.ShotsDir, "zoomed");
      form->GLCamera1->Position.Z = 5;
      drive.Hold(SDLK_F4, true);
      drive.Run(0.3);
      drive.Shot(o.ShotsDir, "freecam");
      unseen = drive.AgainstReference(*form, o.ShotsDir, o.ReferenceDir, "freecam") && unseen;
      drive.Hold(SDLK_F4, false);
      form->GLCheckBox5->SetChecked(false);
      ShowStress(*form);
      drive.Run(0.3);
      drive.Shot(o.ShotsDir, "stress");
      unseen = drive.AgainstReference(*form, o.ShotsDir, o.ReferenceDir, "stress") && unseen;

      // A running simulation as the renderer sees it: every piece turns a little and changes its stress
      // colour every frame.
      std::vector<TGLCube*> pieces;
      std::vector<float> rolls;
      for (int i = 0; i < form->Core.Level.userworld->Count(); ++i)
        if (auto* c = dynamic_cast<TGLCube*>(form->Core.Level.userworld->Children(i)); c && c->Tag <= 2) {
          pieces.push_back(c);
          rolls.push_back(c->RollAngle());
        }
      auto running = [&](int frame) {
        for (size_t i = 0; i < pieces.size(); ++i) {
          pieces[i]->SetRollAngle(rolls[i] + 4 * float(std::sin(frame * 0.2 + double(i))));
          const float r = float((i * 7919 + size_t(frame) * 13) % 130) / 100.0f;
          pieces[i]->Material.FrontProperties.Diffuse = r <= 0.5f ? TColor{2 * r, 1, 0, 1}
                                                        : r <= 1  ? TColor{1, 1 - r, 0, 1}
                                                                  : TColor{1, 0, 0, 1};
        }
      };
      clearAgain();
      const Driver::Cost simulation = drive.Measure(o.Seconds, running);
      differ += drive.StillPictureCheck(o.ShotsDir, "simulation");
      drive.Passes("simulation", 1, running);
      clearAgain();

      const Driver::Cost& full = building;
      std::printf("frames per second: %.1f (%d frames, %d beam pieces, %dx%d)\n", full.Fps, full.Frames,
                  int(pieces.size()), o.Width, o.Height);
      std::printf("processor time per frame: %.2f ms (building view, pointer moving)\n", full.CpuMs);
      std::sort(clears.begin(), clears.end());
      const double clearMs = clears[clears.size() / 2];
      std::printf(
          "cost floor: clear only %.2f ms (middle of %.2f, %.2f, %.2f), background only %.2f ms (copied "
          "from the picture kept at the size shown), background only drawn from its picture %.2f ms (%.2f x "
          "clear only)\n",
          clearMs, clears[0], clears[1], clears[2], backgroundOnly.CpuMs, backgroundDrawn.CpuMs,
          backgroundDrawn.CpuMs / clearMs);
      std::printf(
          "cost building: %.2f ms, %.2f x background only drawn from its picture, %.1f fps, %lu of %d frames "
          "from the kept picture, still picture drawn %lu times, settled objects %lu times\n",
          full.CpuMs, full.CpuMs / backgroundDrawn.CpuMs, full.Fps, full.FromCache, full.Frames, full.Builds,
          full.SettledBuilds);
      const char* names[] = {"sky and background", "walls, anchors, boards, grid", "beams and outlines",
                             "HUD and GUI", "pointer"};
      std::printf("cost building split (pointer still): clear %.2f ms", layers[0].CpuMs);
      for (size_t i = 1; i < layers.size(); ++i)
        std::printf(", %s %+.2f ms", names[i - 1], layers[i].CpuMs - layers[i - 1].CpuMs);
      std::printf(" = %.2f ms\n", layers.back().CpuMs);
      std::printf("cost building drawn whole every frame (as while the camera moves): %.2f ms\n",
                  buildingWhole.CpuMs);
      std::printf(
          "cost simulation: %.2f ms, %.1f fps, %lu of %d frames from the kept picture, still picture "
          "drawn %lu times, settled objects %lu times\n",
          simulation.CpuMs, simulation.Fps, simulation.FromCache, simulation.Frames, simulation.Builds,
          simulation.SettledBuilds);
      std::printf("cost menu: %.2f ms (clear %.2f, lightning %+.2f, HUD and menu %+.2f)\n", menuFull.CpuMs,
                  menuClear.CpuMs, menuBolts.CpuMs - menuClear.CpuMs, menuFull.CpuMs - menuBolts.CpuMs);
      std::printf("peak memory while played: %.1f MB (largest resident size over the measured stretches)\n",
                  drive.PeakKb() / 1024.0);
      std::printf(
          "cost camera moving (panned and zoomed every frame): %.2f ms, %.1f fps, %lu of %d frames "
          "from the kept picture\n",
          cameraMoving.CpuMs, cameraMoving.Fps, cameraMoving.FromCache, cameraMoving.Frames);
      // Each frame against the frame that only clears, measured in this same run.
      auto goal = [&](const char* what, const Driver::Cost& cost, double limit) {
        const double ratio = cost.CpuMs / clearMs;
        std::printf("goal %s: %.2f x clear only (goal <= %.1f x) %s\n", what, ratio, limit,
                    ratio <= limit ? "PASS" : "MISS");
      };
      goal("camera moving", cameraMoving, 4);
      goal("background only", backgroundOnly, 2);
      goal("running simulation", simulation, 2.5);
      goal("building view, pointer moving", building, 2);
      if (differ != 0) throw std::runtime_error("the kept still picture changed the frame");

      running(0);  // the pieces as in the first frame of the run, whenever the run ended
      drive.Key(SDLK_ESCAPE);
      drive.Run(0.3);
      drive.Shot(o.ShotsDir, "dialog");
      unseen = drive.AgainstReference(*form, o.ShotsDir, o.ReferenceDir, "dialog") && unseen;
      if (!unseen) throw std::runtime_error("the picture changed where a player could see it");
    } catch (const std::exception& e) {
      std::fprintf(stderr, "render bench: %s\n", e.what());
      status = 1;
    }
    for (const std::string& m : forms::Application().Messages)
      std::fprintf(stderr, "reported: %s\n", m.c_str());
    viewer.SetActive(false);
  }
  SDL_Quit();
  fs::remove_all(work);
  return status;
}
