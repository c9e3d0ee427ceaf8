/*
 * Turns a time, a source number and two end points into coloured triangles. AddBolt hashes time
 * and source into a seed, has BuildBoltPath lay out the jagged points, then has AddRibbon widen
 * them into strips appended to the batch, one for the glow and one for the core. The forks start
 * from points of the finished main path, so that path is built first and kept in path_ while fork_
 * is refilled.
 */
#include "platform/render/lightning_bolt.h"

#include <algorithm>
#include <cmath>

#include "platform/render/world_colour_batch.h"
#include "platform/scene/cadencer.h"
#include "platform/scene/thor_fx.h"

namespace {

// A small, fast generator: the bolts need variety, not quality.
struct Random {
  uint64_t state;
  // A zero state would yield zeros for ever; the added constant keeps seed 0 away from it.
  explicit Random(uint64_t seed) : state(seed * 0x9E3779B97F4A7C15ull + 0x632BE59BD9B4E019ull) {}
  uint32_t Next() {
    state ^= state >> 12;
    state ^= state << 25;
    state ^= state >> 27;
    return uint32_t((state * 0x2545F4914F6CDD1Dull) >> 32);
  }
  float Unit() { return Next() / 4294967296.0f; }  // 0..1
  float Signed() { return Unit() * 2.0f - 1.0f; }  // -1..1
};

// Places the middle point first, since both halves use it as an end. For indices 0..4 that sets 2,
// then 1, then 3; the two ends must already be in place.
void Displace(std::vector<glm::vec3>& p, int a, int b, float wildness, glm::vec3 side1, glm::vec3 side2,
              Random& random) {
  if (b - a < 2) return;
  int mid = (a + b) / 2;
  // Not a half for odd spans: 0..3 has its middle at 1, so t is 1/3.
  float t = float(mid - a) / float(b - a);
  float length = glm::length(p[b] - p[a]);
  float amount = length * wildness / 3.0f;
  p[mid] = p[a] + (p[b] - p[a]) * t + (side1 * random.Signed() + side2 * random.Signed()) * amount;
  Displace(p, a, mid, wildness, side1, side2, random);
  Displace(p, mid, b, wildness, side1, side2, random);
}

TColor Mix(TColor a, TColor b, float t) {
  return {a.R + (b.R - a.R) * t, a.G + (b.G - a.G) * t, a.B + (b.B - a.B) * t, a.A + (b.A - a.A) * t};
}

}  // namespace

void BuildBoltPath(glm::vec3 from, glm::vec3 to, int count, float wildness, uint32_t seed,
                   std::vector<glm::vec3>& points) {
  count = std::max(count, 2);
  points.assign(size_t(count), from);
  points.back() = to;
  glm::vec3 axis = to - from;
  if (glm::length(axis) < 1e-6f) return;
  axis = glm::normalize(axis);
  // An axis near X would make the cross product with X vanish, so Y takes over there.
  glm::vec3 helper = std::abs(axis.x) < 0.9f ? glm::vec3(1, 0, 0) : glm::vec3(0, 1, 0);
  glm::vec3 side1 = glm::normalize(glm::cross(axis, helper));
  glm::vec3 side2 = glm::cross(axis, side1);
  Random random(seed);
  Displace(points, 0, count - 1, wildness, side1, side2, random);
}

void LightningDrawing::AddBolt(const TGLThorFXManager& manager, glm::vec3 origin, int source, glm::vec3 eye,
                               WorldColourBatch& batch) {
  if (manager.Disabled) return;
  const double time = manager.Cadencer ? manager.Cadencer->CurrentTime() : 0.0;
  // A new shape twenty times a second, different for each source.
  const uint32_t tick = uint32_t(int64_t(std::floor(time * 20.0)) & 0xFFFFFFFF);
  // Frames within one tick repeat the same seed and so the same shape; the products wrap at 32
  // bits.
  const uint32_t seed = tick * 2654435761u + uint32_t(source) * 40503u + 17u;
  Random random(seed ^ 0xA5A5A5A5u);
  const float flicker = 0.7f + 0.3f * random.Unit();
  // Target is an offset from the source, not a place in the scene.
  glm::vec3 target = origin + glm::vec3(manager.Target.X, manager.Target.Y, manager.Target.Z);
  BuildBoltPath(origin, target, manager.Maxpoints, manager.Wildness, seed, path_);

  TColor inner = manager.InnerColor;
  TColor outer = manager.OuterColor;
  TColor glowCentre = Mix(inner, outer, 0.55f);
  glowCentre.A = 0.75f * flicker;
  if (manager.Glow && manager.GlowSize > 0) AddRibbon(path_, manager.GlowSize, glowCentre, outer, eye, batch);
  TColor core = inner;
  core.A = flicker;
  TColor coreRim = inner;
  coreRim.A = 0.2f * flicker;
  const float coreWidth = std::max(0.012f, manager.GlowSize * 0.12f);
  if (manager.Core) AddRibbon(path_, coreWidth, core, coreRim, eye, batch);

  // Two short forks off the main bolt.
  const int n = int(path_.size());
  if (n < 8) return;
  for (int f = 0; f < 2; ++f) {
    // For n = 20 this picks an index from 4 to 16, clear of both ends.
    int at = n / 5 + int(random.Unit() * float(n * 3 / 5));
    glm::vec3 start = path_[at];
    glm::vec3 along = target - origin;
    glm::vec3 sideways(random.Signed(), 0.3f * random.Signed(), random.Signed() * 0.5f);
    glm::vec3 end = start + along * (0.15f + 0.15f * random.Unit()) + sideways * glm::length(along) * 0.18f;
    BuildBoltPath(start, end, std::max(4, n / 4), manager.Wildness, seed + 7919u * uint32_t(f + 1), fork_);
    TColor forkGlow = glowCentre;
    forkGlow.A *= 0.6f;
    if (manager.Glow && manager.GlowSize > 0)
      AddRibbon(fork_, manager.GlowSize * 0.6f, forkGlow, outer, eye, batch);
    TColor forkCore = core;
    forkCore.A *= 0.7f;
    if (manager.Core) AddRibbon(fork_, coreWidth * 0.7f, forkCore, coreRim, eye, batch);
  }
}

// Width is the distance from the middle line to either rim, so the ribbon is twice as wide. Every
// step along the path adds four triangles, 12 vertices; 20 points give 228.
void LightningDrawing::AddRibbon(const std::vector<glm::vec3>& path, float width, TColor centre, TColor rim,
                                 glm::vec3 eye, WorldColourBatch& batch) {
  const int n = int(path.size());
  if (n < 2) return;
  auto& out = batch.Vertices();
  glm::vec3 prevLeft{}, prevMid{}, prevRight{};
  for (int i = 0; i < n; ++i) {
    glm::vec3 tangent = path[std::min(i + 1, n - 1)] - path[std::max(i - 1, 0)];
    // Perpendicular to both the path and the line of sight, which turns the ribbon to the eye;
    // looking straight along the path it vanishes, hence the fallback below.
    glm::vec3 side = glm::cross(tangent, path[i] - eye);
    float len = glm::length(side);
    side = len > 1e-6f ? side / len * width : glm::vec3(width, 0, 0);
    glm::vec3 left = path[i] - side, mid = path[i], right = path[i] + side;
    if (i > 0) {
      auto v = [&](glm::vec3 p, TColor c) { out.push_back(WorldColourBatch::MakeVertex(p, c)); };
      v(prevLeft, rim), v(left, rim), v(mid, centre);
      v(prevLeft, rim), v(mid, centre), v(prevMid, centre);
      v(prevMid, centre), v(mid, centre), v(right, rim);
      v(prevMid, centre), v(right, rim), v(prevRight, rim);
    }
    prevLeft = left;
    prevMid = mid;
    prevRight = right;
  }
}
