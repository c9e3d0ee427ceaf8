// The level's fixed step with a 300-piece construction running: GLCadencer1Progress (physics step, barrel
// pass, stress pass over every piece and beam end, camera keys) against a bare ODE step of the very same
// world (collide with the same contact rules, one QuickStep, empty the contacts). The two are timed in
// turns on the same world, so both see the same states as the structure settles, breaks and falls. The
// overhead compares processor times; the simulated seconds per second use real time.
// Goals: the handler costs at most 10 % more than the bare step, and simulates at least 10 s per second.
//
// The construction is level 1 with a lattice of squares and diagonals hanging from its anchors, dragged with
// the mouse handlers as a player would (budget and stock raised for it). The run start writes
// the level file, so the level files are a temporary copy.
#include <benchmark/benchmark.h>
#include <ode/ode.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <ctime>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "editor/beam_geometry.h"
#include "level/level_names.h"
#include "platform/scene/picking.h"
#include "shell/form1.h"

namespace fs = std::filesystem;

namespace {

constexpr int kPieces = 300;
constexpr double kStep = 0.025;
constexpr float kGridPlaneZ = 0.4f;
constexpr int kWidth = 1024, kHeight = 768;

struct Beam {
  float X1, Y1, X2, Y2;
  int Tag;  // 0 wood, 1 iron, 2 steel
  bool Deck;
};

// Level 1's first two anchors hold the construction: a deck bridge between them when their distance is a
// whole number of lattice steps, and below them a lattice of 0.8 squares, each crossed by two diagonals,
// reaching out to both walls. Edges are listed row by row from the top, so the first kPieces pieces make a
// compact block under the anchors.
std::vector<Beam> LatticeBeams(const TForm1& f) {
  constexpr float kSpacing = 0.8f;
  const float ax = static_cast<float>(f.Points[0].X), ay = static_cast<float>(f.Points[0].Y);
  const TGLSamplingScale& xs = f.grid->XSamplingScale;
  const TGLSamplingScale& ys = f.grid->YSamplingScale;
  auto x = [&](int k) { return ax + kSpacing * static_cast<float>(k); };
  auto y = [&](int j) { return ay - kSpacing * static_cast<float>(j); };
  int first = 0, last = 0, rows = 0;
  while (x(first - 1) >= xs.Min) --first;
  // The building panel covers the top right corner of the screen: stay left of it.
  while (x(last + 1) <= std::min(xs.Max, 5.2f)) ++last;
  while (y(rows + 1) >= ys.Min + kSpacing) ++rows;
  // Row 0 is the anchors' row: only the span between them, where nothing else stands.
  int bridge = 0;
  if (f.PointCount > 1 && SameValue(f.Points[1].Y, f.Points[0].Y)) {
    const double steps = (f.Points[1].X - f.Points[0].X) / kSpacing;
    if (steps > 0 && std::abs(steps - std::round(steps)) < 1e-4) bridge = static_cast<int>(std::lround(steps));
  }
  bridge = std::min(bridge, last);

  std::vector<Beam> beams;
  for (int k = 0; k < bridge; ++k) beams.push_back({x(k), y(0), x(k + 1), y(0), 1, true});
  for (int j = 0; j < rows; ++j) {
    const int from = j == 0 ? 0 : first, to = j == 0 ? bridge : last;
    for (int k = from; k <= to; ++k) beams.push_back({x(k), y(j), x(k), y(j + 1), 0, false});
    for (int k = from; k < to; ++k) {
      beams.push_back({x(k), y(j), x(k + 1), y(j + 1), 2, false});
      beams.push_back({x(k + 1), y(j), x(k), y(j + 1), 2, false});
    }
    for (int k = first; k < last; ++k) beams.push_back({x(k), y(j + 1), x(k + 1), y(j + 1), 1, false});
  }
  return beams;
}

int BeamPieces(const TForm1& f) {
  int pieces = 0;
  for (int i = 0; i < f.userworld->Count(); ++i)
    if (f.userworld->Children(i)->Tag < 3) ++pieces;
  return pieces;
}

// A drag from one grid point to another through the viewer's mouse handlers.
void Drag(TForm1& f, const Beam& beam) {
  TGLCheckBox* materials[] = {f.GLCheckBox1, f.GLCheckBox2, f.GLCheckBox3};
  materials[beam.Tag]->SetChecked(true);
  f.GLCheckBox4->SetChecked(beam.Deck);
  auto pixel = [&f](float gx, float gy) {
    const glm::vec2 p = ScreenPoint(*f.GLCamera1, kWidth, kHeight, {gx, gy, kGridPlaneZ});
    return std::array<int, 2>{static_cast<int>(std::floor(p.x)), static_cast<int>(std::floor(p.y))};
  };
  const auto from = pixel(beam.X1, beam.Y1), to = pixel(beam.X2, beam.Y2);
  TShiftState none, left;
  left.Left = true;
  f.GLFullScreenViewer1MouseMove(none, from[0], from[1]);
  f.GLFullScreenViewer1MouseDown(TMouseButton::mbLeft, left, from[0], from[1]);
  f.GLFullScreenViewer1MouseMove(left, to[0], to[1]);
  f.GLFullScreenViewer1MouseUp(TMouseButton::mbLeft, none, to[0], to[1]);
}

// Level 1 in a temporary copy of the level files, the lattice built up to kPieces pieces, the run started.
class RunningLattice {
 public:
  RunningLattice() : folder_(fs::temp_directory_path() / ("dt_bench_step_" + std::to_string(getpid()))) {
    fs::remove_all(folder_);
    fs::create_directories(folder_);
    fs::copy(fs::path(DT_GAME_DIR) / "levels", folder_ / "levels", fs::copy_options::recursive);
    if (chdir(folder_.c_str()) != 0) return;
    form_ = std::make_unique<TForm1>();
    TForm1& f = *form_;
    f.GLFullScreenViewer1.Width = kWidth;
    f.GLFullScreenViewer1.Height = kHeight;
    f.GLFullScreenViewer1.Camera = f.GLCamera1;
    f.LoadLevel(LevelPath(0));
    f.CurrentLevel.Budget = 1e9L;
    for (auto& stock : f.CurrentLevel.Stock) stock = 1e9L;

    // Each beam is dragged from a point that exists already; passes repeat until nothing more fits.
    std::vector<Beam> beams = LatticeBeams(f);
    std::vector<bool> built(beams.size(), false);
    for (bool grew = true; grew && BeamPieces(f) < kPieces;) {
      grew = false;
      for (size_t i = 0; i < beams.size() && BeamPieces(f) < kPieces; ++i) {
        if (built[i]) continue;
        Beam beam = beams[i];
        if (f.FindPoint(beam.X1, beam.Y1) < 0) {
          if (f.FindPoint(beam.X2, beam.Y2) < 0) continue;
          std::swap(beam.X1, beam.X2);
          std::swap(beam.Y1, beam.Y2);
        }
        if (BeamPieces(f) == kPieces - 1) beam.Deck = true;  // one piece short: a deck beam ends it exactly
        const int before = BeamPieces(f);
        Drag(f, beam);
        built[i] = true;
        grew = grew || BeamPieces(f) > before;
      }
    }
    pieces_ = BeamPieces(f);
    f.GLButton1ButtonClick(f.GLButton1);
  }
  ~RunningLattice() {
    form_.reset();
    std::error_code ignored;
    fs::remove_all(folder_, ignored);
  }

  TForm1* Form() { return form_ && form_->Simulating ? form_.get() : nullptr; }
  int Pieces() const { return pieces_; }

 private:
  fs::path folder_;
  std::unique_ptr<TForm1> form_;
  int pieces_ = 0;
};

// The world's step in plain ODE calls, with the contact rules of the game's manager.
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
    dBodyID b1 = dGeomGetBody(a), b2 = dGeomGetBody(b);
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

// Processor time of this thread: on a shared machine the fair measure of what each of the two costs, since
// being scheduled out inflates either at random.
double ThreadSeconds() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

// The time reported is the real time of GLCadencer1Progress; the counters give the bare step beside it and
// both in processor time.
void BM_CadencerProgressVsBareStep(benchmark::State& state) {
  RunningLattice lattice;
  TForm1* form = lattice.Form();
  if (form == nullptr || lattice.Pieces() < kPieces) {
    state.SkipWithError("the lattice could not be built and started");
    return;
  }
  BareStep bare(form->GLODEManager1.World(), form->GLODEManager1.Space());
  using Clock = std::chrono::steady_clock;
  double progressReal = 0, bareReal = 0, progressCpu = 0, bareCpu = 0, now = 0;
  bool progressFirst = true;
  for (auto _ : state) {
    // Turn about which one goes first, so neither always finds the caches warmed by the other.
    double real = 0;
    for (int turn = 0; turn < 2; ++turn) {
      const auto start = Clock::now();
      const double cpuStart = ThreadSeconds();
      if ((turn == 0) == progressFirst) {
        now += kStep;
        form->GLCadencer1Progress(kStep, now);
        progressCpu += ThreadSeconds() - cpuStart;
        real = std::chrono::duration<double>(Clock::now() - start).count();
        progressReal += real;
      } else {
        bare.Step(kStep);
        bareCpu += ThreadSeconds() - cpuStart;
        bareReal += std::chrono::duration<double>(Clock::now() - start).count();
      }
    }
    progressFirst = !progressFirst;
    state.SetIterationTime(real);
  }
  const double steps = static_cast<double>(state.iterations());
  state.counters["pieces"] = lattice.Pieces();
  state.counters["beam_ends"] = form->BeamEndCount;
  state.counters["defects"] = form->DefectCount;
  state.counters["bare_ms"] = bareReal / steps * 1000;
  state.counters["progress_cpu_ms"] = progressCpu / steps * 1000;
  state.counters["bare_cpu_ms"] = bareCpu / steps * 1000;
  state.counters["overhead_pct"] = (progressCpu / bareCpu - 1) * 100;
  state.counters["sim_s_per_s"] = kStep * steps / progressReal;
  state.counters["sim_s_per_cpu_s"] = kStep * steps / progressCpu;
}
// 400 steps: ten simulated seconds, from the first load through the settling and breaking.
BENCHMARK(BM_CadencerProgressVsBareStep)->UseManualTime()->Iterations(400)->Unit(benchmark::kMillisecond);

}  // namespace
