// The level scene's step while a big construction runs: GLCadencer1Progress on 300 beam pieces (600 beam
// ends) with three barrels lying on them, against a bare ODE collide-and-step of the same world. Each
// iteration makes one call of the handler and one bare step, alternating which goes first, so both see the
// same states as the structure loads, breaks and falls. A second benchmark splits the handler's time into its
// physics phase and its passes. Goals: the handler adds at most 10 % to the bare step; a simulated second
// costs under 0.1 s.
//
// Counters: progress_ms and bare_ms (processor time per call), overhead_pct, real_s_per_sim_s; physics_ms,
// passes_ms, passes_pct.
#include <benchmark/benchmark.h>
#include <ode/ode.h>
#include <unistd.h>

#include <array>
#include <cmath>
#include <ctime>
#include <filesystem>
#include <memory>
#include <string>

#include "level/level_names.h"
#include "level/level_text.h"
#include "platform/scene/picking.h"
#include "shell/form1.h"
#include "sim/physics_guard.h"
#include "sim/simulation.h"
#include "sim/stress_pass.h"

namespace fs = std::filesystem;

namespace {

constexpr int kPieces = 300;
constexpr double kStep = 0.025;
constexpr int kWidth = 1024, kHeight = 768;
constexpr float kCell = 0.8f;
constexpr int kColumns = 18;  // cells per row; anchors at the 19 corners of the bottom row
constexpr float kLeft = -7.2f, kBottom = -5.2f;

// A 16 x 12 box, anchors low in it along the bottom of the truss, three barrels lying on its fifth chord
// between the verticals of the sixth row (two of them pushed).
std::string LevelText() {
  std::string text =
      "size 16 12\nwall 0.4\nbudget 1e9\ngravity -9.81\naim 6.5 -5.4\nstock 1e6 1e6 1e6\n"
      "barrel -6.8 -0.95 0 0\nbarrel -0.4 -0.95 20 0\nbarrel 5.2 -0.95 -20 0\n";
  for (int k = 0; k <= kColumns; ++k) text += "anchor " + std::to_string(kLeft + kCell * k) + " -5.2\n";
  return text;
}

void Drag(TForm1& f, float x0, float y0, float x1, float y1, int tag) {
  TGLCheckBox* materials[] = {f.GLCheckBox1, f.GLCheckBox2, f.GLCheckBox3};
  materials[tag]->SetChecked(true);
  f.GLCheckBox4->SetChecked(true);
  auto pixel = [&f](float x, float y) {
    const glm::vec2 p = scene::ScreenPoint(*f.GLCamera1, kWidth, kHeight, {x, y, 0.4f});
    return std::array<int, 2>{static_cast<int>(std::lround(p.x)), static_cast<int>(std::lround(p.y))};
  };
  const auto a = pixel(x0, y0), b = pixel(x1, y1);
  TShiftState none, left;
  left.Left = true;
  f.GLFullScreenViewer1MouseMove(none, a[0], a[1]);
  f.GLFullScreenViewer1MouseDown(TMouseButton::mbLeft, left, a[0], a[1]);
  f.GLFullScreenViewer1MouseMove(left, b[0], b[1]);
  f.GLFullScreenViewer1MouseUp(TMouseButton::mbLeft, none, b[0], b[1]);
}

// A standing truss of deck beams, one piece each, built upwards from the anchors row by row: steel verticals,
// an iron chord and one steel diagonal per cell, dragged with the mouse until 300 pieces stand.
class RunningLattice {
 public:
  RunningLattice() : folder_(fs::temp_directory_path() / ("dt_bench_sim_" + std::to_string(getpid()))) {
    fs::remove_all(folder_);
    fs::create_directories(folder_ / "levels");
    if (chdir(folder_.c_str()) != 0) return;
    level::WriteLevelFile(level::LevelPath(0), level::ParseLevelText(LevelText(), "bench"));
    form_ = std::make_unique<TForm1>();
    TForm1& f = *form_;
    f.GLFullScreenViewer1.Width = kWidth;
    f.GLFullScreenViewer1.Height = kHeight;
    f.GLFullScreenViewer1.Camera = f.GLCamera1;
    f.LoadLevel(level::LevelPath(0));

    auto x = [](int k) { return kLeft + kCell * k; };
    auto y = [](int j) { return kBottom + kCell * j; };
    auto drag = [&](float x0, float y0, float x1, float y1, int tag) {
      if (f.Core.Construction.BeamEndCount < 2 * kPieces) Drag(f, x0, y0, x1, y1, tag);
    };
    for (int j = 1; f.Core.Construction.BeamEndCount < 2 * kPieces && j < 10; ++j) {
      for (int k = 0; k <= kColumns; ++k) drag(x(k), y(j - 1), x(k), y(j), 2);
      for (int k = 0; k < kColumns; ++k) drag(x(k), y(j), x(k + 1), y(j), 1);
      for (int k = 0; k < kColumns; ++k) drag(x(k), y(j - 1), x(k + 1), y(j), 2);
    }
    f.GLButton1ButtonClick(f.GLButton1);
  }
  ~RunningLattice() {
    form_.reset();
    std::error_code ignored;
    fs::remove_all(folder_, ignored);
  }
  TForm1* Form() { return form_ && form_->Core.Run.Simulating ? form_.get() : nullptr; }

 private:
  fs::path folder_;
  std::unique_ptr<TForm1> form_;
};

// Collide with the game's contact rules, one QuickStep of 10 iterations, empty the contacts.
class BareStep {
 public:
  BareStep(dWorldID world, dSpaceID space) : world_(world), space_(space), contacts_(dJointGroupCreate(0)) {}
  ~BareStep() { dJointGroupDestroy(contacts_); }
  void Step(double dt) {
    dSpaceCollide(space_, this, &NearCallback);
    dWorldSetQuickStepNumIterations(world_, 10);
    dWorldQuickStep(world_, dt);
    dJointGroupEmpty(contacts_);
  }

 private:
  static void NearCallback(void* data, dGeomID a, dGeomID b) {
    auto* self = static_cast<BareStep*>(data);
    const dBodyID b1 = dGeomGetBody(a), b2 = dGeomGetBody(b);
    if (!b1 && !b2) return;
    if (b1 && b2 && dAreConnected(b1, b2)) return;
    dContact contact[8];
    const int n = dCollide(a, b, 8, &contact[0].geom, sizeof(dContact));
    for (int i = 0; i < n; ++i) {
      contact[i].surface = dSurfaceParameters{};
      contact[i].surface.mu = 1000;
      dJointAttach(dJointCreateContact(self->world_, self->contacts_, &contact[i]), b1, b2);
    }
  }
  dWorldID world_;
  dSpaceID space_;
  dJointGroupID contacts_;
};

// Processor time of this thread: on a shared machine, being scheduled out would inflate either side at
// random.
double ThreadSeconds() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

void BM_SimulationStepVsBareOde(benchmark::State& state) {
  RunningLattice lattice;
  TForm1* form = lattice.Form();
  if (form == nullptr || form->Core.Construction.BeamEndCount != 2 * kPieces) {
    state.SkipWithError("the lattice could not be built and started");
    return;
  }
  BareStep bare(form->Core.Level.GLODEManager1.World(), form->Core.Level.GLODEManager1.Space());
  double progress = 0, bareTime = 0, now = 0;
  bool progressFirst = true;
  for (auto _ : state) {
    double call = 0;
    for (int turn = 0; turn < 2; ++turn) {
      const double start = ThreadSeconds();
      if ((turn == 0) == progressFirst) {
        now += kStep;
        form->GLCadencer1Progress(kStep, now);
        call = ThreadSeconds() - start;
        progress += call;
      } else {
        bare.Step(kStep);
        bareTime += ThreadSeconds() - start;
      }
    }
    progressFirst = !progressFirst;
    state.SetIterationTime(call);
  }
  const double steps = static_cast<double>(state.iterations());
  int barrelsIntact = 0;
  for (const TBarrelEntry& barrel : form->Core.Run.Barrels) barrelsIntact += barrel.Intact ? 1 : 0;
  state.counters["beam_ends"] = form->Core.Construction.BeamEndCount;
  state.counters["barrels_intact"] = barrelsIntact;
  state.counters["defects"] = form->Core.Run.DefectCount;
  state.counters["progress_ms"] = progress / steps * 1000;
  state.counters["bare_ms"] = bareTime / steps * 1000;
  state.counters["overhead_pct"] = (progress / bareTime - 1) * 100;
  state.counters["real_s_per_sim_s"] = progress / (kStep * steps);
}
// 400 iterations, each one handler call and one bare step of the same world: 800 steps, twenty simulated
// seconds, from the first load through settling and breaking.
BENCHMARK(BM_SimulationStepVsBareOde)->UseManualTime()->Iterations(400)->Unit(benchmark::kMillisecond);

// Where the handler's time goes: its physics phase (the binding's collide, QuickStep and alignment) and its
// passes over the barrels, the 300 pieces with their 600 beam ends, the clock and the keys. The phases are
// called in the handler's order, so the run is the handler's own.
void BM_SimulationStepPhases(benchmark::State& state) {
  RunningLattice lattice;
  TForm1* form = lattice.Form();
  if (form == nullptr || form->Core.Construction.BeamEndCount != 2 * kPieces) {
    state.SkipWithError("the lattice could not be built and started");
    return;
  }
  double physics = 0, passes = 0, now = 0;
  for (auto _ : state) {
    now += kStep;
    const double start = ThreadSeconds();
    TLevelCore& core = form->Core;
    sim::RunLevelClock(core.Level, core.Run, kStep);
    sim::StepEvents events;
    events.Stepped = true;
    sim::StepPhysics(core.Level, core.Construction, core.Run, kStep, events);
    core.Run.RunReport.StepsRun += 1;
    const double stepped = ThreadSeconds();
    sim::RunBarrelPass(core.Level, core.Run, kStep, events);
    if (!events.LevelWon) sim::RunStressPass(core.Construction, core.Run);
    form->ShowStep(events, now);
    const double end = ThreadSeconds();
    physics += stepped - start;
    passes += end - stepped;
    state.SetIterationTime(end - start);
  }
  const double steps = static_cast<double>(state.iterations());
  state.counters["physics_ms"] = physics / steps * 1000;
  state.counters["passes_ms"] = passes / steps * 1000;
  state.counters["passes_pct"] = passes / physics * 100;
}
BENCHMARK(BM_SimulationStepPhases)->UseManualTime()->Iterations(400)->Unit(benchmark::kMillisecond);

}  // namespace
