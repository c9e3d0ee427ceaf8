#include "platform/render/scene_renderer.h"

#include <cmath>

#include "platform/render/canvas_drawing.h"
#include "platform/render/game_menu_drawing.h"
#include "platform/render/gui_drawing.h"
#include "platform/render/lightning_bolt.h"
#include "platform/render/mesh_library.h"
#include "platform/render/scene_pass.h"
#include "platform/render/sky_dome.h"
#include "platform/render/sprite_batch.h"
#include "platform/render/still_layer_cache.h"
#include "platform/render/text_drawing.h"
#include "platform/render/texture_cache.h"
#include "platform/render/world_colour_batch.h"
#include "platform/scene/bitmap_font.h"
#include "platform/scene/canvas.h"
#include "platform/scene/game_menu.h"
#include "platform/scene/gui.h"
#include "platform/scene/scene_object.h"
#include "platform/scene/thor_fx.h"

namespace {

// The grid's lines at whole multiples of the step that lie between Min and Max.
void GridValues(const TGLSamplingScale& s, float& first, int& count) {
  count = 0;
  first = 0;
  if (!(s.Step > 0) || s.Max < s.Min) return;
  const float eps = s.Step * 1e-3f;
  first = std::ceil((s.Min - eps) / s.Step) * s.Step;
  float last = std::floor((s.Max + eps) / s.Step) * s.Step;
  count = int(std::lround((last - first) / s.Step)) + 1;
  if (count < 0 || count > 10000) count = 0;
}

void AddGridLines(const TGLXYZGrid& grid, const glm::mat4& absolute,
                  std::vector<WorldColourBatch::Vertex>& out) {
  float x0, y0;
  int nx, ny;
  GridValues(grid.XSamplingScale, x0, nx);
  GridValues(grid.YSamplingScale, y0, ny);
  if (nx == 0 || ny == 0) return;
  const float xMin = x0, xMax = x0 + (nx - 1) * grid.XSamplingScale.Step;
  const float yMin = y0, yMax = y0 + (ny - 1) * grid.YSamplingScale.Step;
  auto add = [&](float x, float y) {
    out.push_back(WorldColourBatch::MakeVertex(glm::vec3(absolute * glm::vec4(x, y, 0, 1)), grid.LineColor));
  };
  for (int i = 0; i < nx; ++i) {
    float x = x0 + i * grid.XSamplingScale.Step;
    add(x, yMin);
    add(x, yMax);
  }
  for (int j = 0; j < ny; ++j) {
    float y = y0 + j * grid.YSamplingScale.Step;
    add(xMin, y);
    add(xMax, y);
  }
}

}  // namespace

SceneRenderer::SceneRenderer()
    : meshes_(std::make_unique<MeshLibrary>()),
      textures_(std::make_unique<TextureCache>()),
      scenePass_(std::make_unique<ScenePass>(*meshes_, *textures_, timing_)),
      sky_(std::make_unique<SkyDome>()),
      worldBatch_(std::make_unique<WorldColourBatch>()),
      lightning_(std::make_unique<LightningDrawing>()),
      sprites_(std::make_unique<SpriteBatch>()),
      text_(std::make_unique<TextDrawing>(*sprites_, *textures_)),
      gui_(std::make_unique<GuiDrawing>(*sprites_, *text_, *textures_)),
      menu_(std::make_unique<GameMenuDrawing>(*sprites_, *text_, *textures_)),
      cache_(std::make_unique<StillLayerCache>()) {
  skies_.reserve(4);
  grids_.reserve(4);
  bolts_.reserve(8);
  overlay_.reserve(64);
}

SceneRenderer::~SceneRenderer() = default;

bool SceneRenderer::CelShadingSupported() const {
  return scenePass_->CelOk();
}

bool SceneRenderer::Ok() const {
  return scenePass_->Ok() && sky_->Ok() && worldBatch_->Ok() && sprites_->Ok();
}

void SceneRenderer::Visit(const TGLBaseSceneObject& object, const glm::mat4& parent, bool visible) {
  const glm::mat4 absolute = parent * object.LocalMatrix();
  visible = visible && object.Visible;
  if (auto* light = dynamic_cast<const TGLLightSource*>(&object)) {
    // A light shines whether or not its holder is shown.
    scenePass_->AddLight(glm::vec3(absolute[3]), light->Diffuse);
  } else if (visible) {
    if (dynamic_cast<const TGLCube*>(&object) || dynamic_cast<const TGLCylinder*>(&object) ||
        dynamic_cast<const TGLSphere*>(&object) || dynamic_cast<const TGLPlane*>(&object)) {
      scenePass_->AddObject(object, absolute);
    } else if (dynamic_cast<const TGLHUDSprite*>(&object) || dynamic_cast<const TGLHUDText*>(&object) ||
               dynamic_cast<const TGLBaseControl*>(&object) || dynamic_cast<const TGLGameMenu*>(&object)) {
      overlay_.push_back(&object);
    } else if (dynamic_cast<const TGLEarthSkyDome*>(&object)) {
      skies_.push_back({&object, absolute});
    } else if (dynamic_cast<const TGLXYZGrid*>(&object)) {
      grids_.push_back({&object, absolute});
    }
    if (!object.Behaviours.empty() && object.GetBehaviour<TGLBThorFX>())
      bolts_.push_back({&object, absolute});
  }
  for (int i = 0; i < object.Count(); ++i) Visit(*object.Children(i), absolute, visible);
}

int SceneRenderer::LargePictures() const {
  return textures_->LargeHeld();
}

void SceneRenderer::SetStillCache(bool on) {
  cacheOn_ = on;
  if (!on) cache_->Invalidate();
}

namespace {

template <typename T>
void Append(std::vector<unsigned char>& key, const T& value) {
  const auto* bytes = reinterpret_cast<const unsigned char*>(&value);
  key.insert(key.end(), bytes, bytes + sizeof value);
}

template <typename T>
void AppendBytes(std::vector<unsigned char>& key, const std::vector<T>& values) {
  const auto* bytes = reinterpret_cast<const unsigned char*>(values.data());
  key.insert(key.end(), bytes, bytes + values.size() * sizeof(T));
}

void Clear(const TColor& bg) {
  glDepthMask(GL_TRUE);
  glClearColor(bg.R, bg.G, bg.B, 1);
  glClearDepth(1);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
}

// The whole pixels of a w x h frame that a rectangle in normalised device coordinates touches, with a few
// pixels more for the rounding of edges, as x, y, width, height; rows from the top in a frame kept top row
// first, else from the bottom.
void PixelRect(glm::vec2 low, glm::vec2 high, int w, int h, bool topFirst, int* rect) {
  const glm::vec2 pad = 3.0f * 2.0f / glm::vec2(w, h);
  low = glm::max(low - pad, glm::vec2(-1));
  high = glm::min(high + pad, glm::vec2(1));
  const float top = topFirst ? (1 - high.y) / 2 * h : (low.y + 1) / 2 * h;
  const float bottom = topFirst ? (1 - low.y) / 2 * h : (high.y + 1) / 2 * h;
  const int x0 = std::max(0, int(std::floor((low.x + 1) / 2 * w))), y0 = std::max(0, int(std::floor(top)));
  const int x1 = std::min(w, int(std::ceil((high.x + 1) / 2 * w))), y1 = std::min(h, int(std::ceil(bottom)));
  rect[0] = x0;
  rect[1] = y0;
  rect[2] = std::max(0, x1 - x0);
  rect[3] = std::max(0, y1 - y0);
}

// Rectangles (x, y, width, height) merged where they overlap or where one around both costs little more
// than the two, then down to kMaxRects: each costs a copy and a redraw of the grid and the HUD. The ones left
// never overlap.
void MergeRects(std::vector<std::array<int, 4>>& rects) {
  constexpr size_t kMaxRects = 4;
  // Many objects (a running simulation) make one rectangle around them all; pairing them would cost more.
  if (rects.size() > 2 * kMaxRects) {
    for (size_t i = 1; i < rects.size(); ++i) {
      const int x0 = std::min(rects[0][0], rects[i][0]), y0 = std::min(rects[0][1], rects[i][1]);
      const int x1 = std::max(rects[0][0] + rects[0][2], rects[i][0] + rects[i][2]);
      const int y1 = std::max(rects[0][1] + rects[0][3], rects[i][1] + rects[i][3]);
      rects[0] = {x0, y0, x1 - x0, y1 - y0};
    }
    rects.erase(rects.begin() + 1, rects.end());
    return;
  }
  auto area = [](const std::array<int, 4>& r) { return double(r[2]) * r[3]; };
  auto join = [](const std::array<int, 4>& a, const std::array<int, 4>& b) {
    const int x0 = std::min(a[0], b[0]), y0 = std::min(a[1], b[1]);
    const int x1 = std::max(a[0] + a[2], b[0] + b[2]), y1 = std::max(a[1] + a[3], b[1] + b[3]);
    return std::array<int, 4>{x0, y0, x1 - x0, y1 - y0};
  };
  for (;;) {
    size_t best = 0, other = 0;
    double cheapest = INFINITY;
    for (size_t i = 0; i < rects.size(); ++i)
      for (size_t j = i + 1; j < rects.size(); ++j) {
        // Overlapping ones always: the grid and the HUD must not be blended twice over the same pixels.
        const bool overlap =
            rects[i][0] < rects[j][0] + rects[j][2] && rects[j][0] < rects[i][0] + rects[i][2] &&
            rects[i][1] < rects[j][1] + rects[j][3] && rects[j][1] < rects[i][1] + rects[i][3];
        const double growth =
            overlap ? -INFINITY : area(join(rects[i], rects[j])) - area(rects[i]) - area(rects[j]);
        if (growth < cheapest) {
          cheapest = growth;
          best = i;
          other = j;
        }
      }
    // A rectangle of 64 x 64 pixels costs about as much as another draw of the grid and the HUD.
    if (rects.size() < 2 || (cheapest > 64.0 * 64.0 && rects.size() <= kMaxRects)) return;
    rects[best] = join(rects[best], rects[other]);
    rects.erase(rects.begin() + std::ptrdiff_t(other));
  }
}

// Draws with everything outside the rectangle left as it is.
template <typename Draw>
void Scissored(const int* rect, const Draw& draw) {
  glEnable(GL_SCISSOR_TEST);
  glScissor(rect[0], rect[1], rect[2], rect[3]);
  draw();
  glDisable(GL_SCISSOR_TEST);
}

}  // namespace

void SceneRenderer::Render(const RenderRequest& request) {
  // Whatever way the frame ends, the pictures it did not ask for age by one frame.
  struct EndOfFrame {
    TextureCache& Textures;
    ~EndOfFrame() { Textures.EndFrame(); }
  } endOfFrame{*textures_};
  glDisable(GL_SCISSOR_TEST);
  if (!request.Scene || request.Width <= 0 || request.Height <= 0 || !request.Camera) {
    Clear(request.Background);
    if (!request.Scene || request.Width <= 0 || request.Height <= 0) return;
  }

  skies_.clear();
  grids_.clear();
  bolts_.clear();
  overlay_.clear();
  glm::mat4 view(1), projection(1);
  if (request.Camera) {
    view = request.Camera->ViewMatrix();
    projection = request.Camera->ProjectionMatrix(request.Width, request.Height);
  }
  scenePass_->Begin(view, projection, request.Width, request.Height);
  Visit(request.Scene->Objects, glm::mat4(1), true);

  if (request.Camera) {
    ++stats_.Frames;
    // What the still picture depends on besides the still objects themselves.
    frameKey_.clear();
    scenePass_->AppendFrameKey(frameKey_);
    Append(frameKey_, request.Background);
    Append(frameKey_, textures_->Generation());
    for (const Placed& sky : skies_) {
      const auto& dome = static_cast<const TGLEarthSkyDome&>(*sky.Object);
      Append(frameKey_, sky.Absolute);
      Append(frameKey_, dome.SunElevation);
      Append(frameKey_, dome.Turbidity);
      Append(frameKey_, dome.Slices);
      Append(frameKey_, dome.Stacks);
    }
    // A camera that moves every frame would make the kept picture useless: keep one only while it stands.
    const bool steady = frameKey_ == lastFrameKey_;
    std::swap(frameKey_, lastFrameKey_);
    const bool keep = cacheOn_ && steady;
    const bool promote[2] = {!keep || !cache_->StillValid() || framesSinceStill_ >= kStillSpacing,
                             !keep || !cache_->SettledValid() || framesSinceSettled_ >= kSettledSpacing};
    scenePass_->Prepare(promote);

    const glm::mat4 viewProjection = projection * view;
    gridLines_.clear();
    for (const Placed& grid : grids_)
      AddGridLines(static_cast<const TGLXYZGrid&>(*grid.Object), grid.Absolute, gridLines_);
    // The lightning's shape follows the menu cadencer's time, so it is made here, before the kept pictures
    // are chosen: they must know where it will be drawn.
    boltTriangles_.clear();
    if (!bolts_.empty()) {
      const glm::vec3 eye(glm::inverse(view)[3]);
      int source = 0;
      for (const Placed& placed : bolts_)
        for (const auto& behaviour : placed.Object->Behaviours)
          if (auto* fx = dynamic_cast<const TGLBThorFX*>(behaviour.get()); fx && fx->Manager)
            lightning_->AddBolt(*fx->Manager, glm::vec3(placed.Absolute[3]), source++, eye, *worldBatch_);
      std::swap(boltTriangles_, worldBatch_->Vertices());
    }
    gridKept_ = overlayKept_ = false;
    RecordOverlay(request);
    overlayKey_.clear();
    Append(overlayKey_, textures_->Generation());
    AppendBytes(overlayKey_, sprites_->RecordedRuns());
    AppendBytes(overlayKey_, sprites_->RecordedVertices());
    const bool overlaySteady = overlayKey_ == lastOverlayKey_;
    std::swap(overlayKey_, lastOverlayKey_);

    timing_.Mark("gathering and sorting the scene");
    bool fromCache = false;
    const size_t kept = scenePass_->Count(ScenePass::Still) + scenePass_->Count(ScenePass::Settled);
    if (keep && (kept > 0 || !skies_.empty() || !overlay_.empty()) &&
        cache_->Fit(request.Width, request.Height, request.TopFirst)) {
      wantedKey_ = lastFrameKey_;
      const auto& still = scenePass_->Key(ScenePass::Still);
      wantedKey_.insert(wantedKey_.end(), still.begin(), still.end());
      if (!cache_->StillValid() || wantedKey_ != stillKey_) {
        cache_->BeginStill();
        DrawStill(request, view, projection, cache_->TopFirst(), true);
        cache_->EndStill();
        std::swap(stillKey_, wantedKey_);
        framesSinceStill_ = 0;
        ++stats_.CacheBuilds;
      }
      if (!cache_->SettledValid() || scenePass_->Key(ScenePass::Settled) != settledKey_) {
        int changed[4];
        const bool region = SettledChange(changed);
        if (region ? cache_->BeginSettled(changed) : cache_->BeginSettled()) {
          if (region)
            Scissored(changed, [&] { scenePass_->DrawOpaque(ScenePass::Settled); });
          else
            scenePass_->DrawOpaque(ScenePass::Settled);
          cache_->EndSettled();
          if (region) RedrawOverSettled(changed, viewProjection, request);
          settledKey_ = scenePass_->Key(ScenePass::Settled);
          framesSinceSettled_ = 0;
          ++stats_.SettledBuilds;
        }
      }
      const bool gridded = (!gridLines_.empty() || overlaySteady) && KeepGrid(viewProjection);
      const bool topped = gridded && overlaySteady && KeepOverlay(request);
      timing_.Mark("kept pictures: rebuilds");
      fromCache = cache_->BeginFrame(gridded ? &plain_ : nullptr, topped);
      timing_.Mark("kept pictures: copy into the frame");
      gridKept_ = gridKept_ && fromCache;
      overlayKept_ = overlayKept_ && fromCache;
    }
    if (fromCache) {
      ++stats_.FromCache;
    } else {
      DrawStill(request, view, projection, request.TopFirst, false);
      scenePass_->DrawOpaque(ScenePass::Settled);
    }
    ++framesSinceStill_;
    ++framesSinceSettled_;
    if (++framesSinceBackdrop_ > kBackdropIdleFrames && cache_->BackdropValid()) cache_->ReleaseBackdrop();

    scenePass_->DrawOpaque(ScenePass::Live);
    scenePass_->DrawBlended();

    // What the kept pictures hold is drawn again only where the frame started from the plain picture.
    auto again = [&](bool kept, const auto& draw) {
      if (!kept) return draw(Within{});
      for (const auto& rect : plain_)
        Scissored(rect.data(), [&] {
          draw(Within{rect.data(), cache_->Width(), cache_->Height(), cache_->TargetTopFirst()});
        });
    };
    again(gridKept_, [&](const Within& within) { DrawGrid(viewProjection, within); });
    timing_.Mark("grid");
    glEnable(GL_DEPTH_TEST);
    glDepthMask(GL_FALSE);
    glEnable(GL_BLEND);

    if (!boltTriangles_.empty()) {
      glBlendFunc(GL_SRC_ALPHA, GL_ONE);
      worldBatch_->Vertices() = boltTriangles_;
      worldBatch_->Draw(GL_TRIANGLES, viewProjection);
      timing_.Mark("lightning");
    }
    glDisable(GL_BLEND);
    glDepthMask(GL_TRUE);
    again(overlayKept_, [&](const Within& within) { ReplayOverlay(request, within); });
    timing_.Mark("HUD and GUI");
    return;
  }
  DrawOverlay(request);
}

// The grid's lines over what is drawn so far, depth-tested without writing depth, blended. With `within`
// (pixels as for PixelRect), only the lines that may touch that rectangle: the others leave it as it is.
void SceneRenderer::DrawGrid(const glm::mat4& viewProjection, const Within& within) {
  if (gridLines_.empty()) return;
  glEnable(GL_DEPTH_TEST);
  glDepthMask(GL_FALSE);
  glEnable(GL_BLEND);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  std::vector<WorldColourBatch::Vertex>& lines = worldBatch_->Vertices();
  if (!within.Rect) {
    lines = gridLines_;
  } else {
    lines.clear();
    const int* r = within.Rect;
    for (size_t i = 0; i + 1 < gridLines_.size(); i += 2) {
      glm::vec2 low(INFINITY), high(-INFINITY);
      bool behind = false;
      for (size_t end = i; end < i + 2; ++end) {
        const WorldColourBatch::Vertex& v = gridLines_[end];
        const glm::vec4 clip = viewProjection * glm::vec4(v.X, v.Y, v.Z, 1);
        behind = behind || !(clip.w > 1e-4f);
        const glm::vec2 ndc = glm::vec2(clip) / clip.w;
        const float x = (ndc.x + 1) / 2 * float(within.Width);
        const float y =
            within.TopFirst ? (1 - ndc.y) / 2 * float(within.Height) : (ndc.y + 1) / 2 * float(within.Height);
        low = glm::min(low, glm::vec2(x, y));
        high = glm::max(high, glm::vec2(x, y));
      }
      // A line's pixels lie within a pixel and a half of it.
      if (behind || (high.x + 2 > float(r[0]) && low.x - 2 < float(r[0] + r[2]) && high.y + 2 > float(r[1]) &&
                     low.y - 2 < float(r[1] + r[3]))) {
        lines.push_back(gridLines_[i]);
        lines.push_back(gridLines_[i + 1]);
      }
    }
  }
  worldBatch_->Draw(GL_LINES, viewProjection);
  glDisable(GL_BLEND);
  glDepthMask(GL_TRUE);
}

// Whether this frame starts from the gridded picture (drawn first if needed); plain_ then holds the
// rectangles where the live and blended objects and the lightning may draw, which start without the grid and
// get it drawn again. A few rectangles rather than one around them all: the pointer and the goal's glow at
// the far side of the frame would otherwise span most of it. Not worth it when they cover much of the frame
// (a running simulation): then the grid is drawn whole.
bool SceneRenderer::KeepGrid(const glm::mat4& viewProjection) {
  if (!cache_->SettledValid()) return false;
  plain_.clear();
  if (!scenePass_->LiveBoxes(boxes_)) return false;
  // The lightning is drawn between the grid and the HUD too.
  if (!boltTriangles_.empty()) {
    glm::vec2 low(INFINITY), high(-INFINITY);
    for (const WorldColourBatch::Vertex& v : boltTriangles_) {
      const glm::vec4 clip = viewProjection * glm::vec4(v.X, v.Y, v.Z, 1);
      if (!(clip.w > 1e-4f)) return false;
      low = glm::min(low, glm::vec2(clip) / clip.w);
      high = glm::max(high, glm::vec2(clip) / clip.w);
    }
    boxes_.push_back({low, high});
  }
  // In the real frame's rows: it is drawn into after the copy.
  const int w = cache_->Width(), h = cache_->Height();
  for (const auto& box : boxes_) {
    std::array<int, 4> rect;
    PixelRect(box[0], box[1], w, h, cache_->TargetTopFirst(), rect.data());
    if (rect[2] > 0 && rect[3] > 0) plain_.push_back(rect);
  }
  MergeRects(plain_);
  double area = 0;
  for (const auto& rect : plain_) area += double(rect[2]) * rect[3];
  if (2.0 * area > double(w) * h) return false;
  if (!cache_->GriddedValid() || !GriddedHoldsThisGrid()) {
    if (!cache_->BeginGridded(nullptr, !gridLines_.empty())) return false;
    DrawGrid(viewProjection);
    cache_->EndGridded();
    const auto* bytes = reinterpret_cast<const unsigned char*>(gridLines_.data());
    griddedKey_.assign(bytes, bytes + gridLines_.size() * sizeof gridLines_[0]);
  }
  gridKept_ = true;
  return true;
}

// The gridded picture was drawn with this frame's grid lines.
bool SceneRenderer::GriddedHoldsThisGrid() const {
  const auto* bytes = reinterpret_cast<const unsigned char*>(gridLines_.data());
  return std::equal(bytes, bytes + gridLines_.size() * sizeof gridLines_[0], griddedKey_.begin(),
                    griddedKey_.end());
}

// Whether the HUD and GUI come from the topped picture too (drawn first if needed), to be drawn again only in
// the rectangle of KeepGrid. Only when they look as in the previous frame: what changes every frame (the cash
// while a beam is dragged) is cheaper drawn whole than kept.
bool SceneRenderer::KeepOverlay(const RenderRequest& request) {
  if (!cache_->ToppedValid() || lastOverlayKey_ != toppedKey_) {
    if (!cache_->BeginTopped()) return false;
    ReplayOverlay(request);
    cache_->EndTopped();
    toppedKey_ = lastOverlayKey_;
  }
  overlayKept_ = true;
  return true;
}

// The part of a frame that the still picture holds: the cleared frame, the still objects with their outlines
// and the sky in what they leave free. intoStill: drawn into the kept still picture, else into the frame.
void SceneRenderer::DrawStill(const RenderRequest& request, const glm::mat4& view,
                              const glm::mat4& projection, bool topFirst, bool intoStill) {
  // The sky dome covers every direction: with one, every pixel gets either a shape or the sky, and clearing
  // the colour would only be written over.
  const bool sky = !skies_.empty() && sky_->Ok();
  const bool backdrop = StartFromBackdrop(request, intoStill);
  if (!backdrop) {
    glDepthMask(GL_TRUE);
    glClearColor(request.Background.R, request.Background.G, request.Background.B, 1);
    glClearDepth(1);
    glClear(sky ? GL_DEPTH_BUFFER_BIT : GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  }
  timing_.Mark("clear");
  scenePass_->DrawOpaque(ScenePass::Still, backdrop ? ScenePass::Part::AllButPlanes : ScenePass::Part::All);
  // The sky fills only what the still shapes leave free, and within the level's walls they leave nothing: its
  // dome of some two thousand triangles costs the software renderer as much as a screen of pixels.
  if (sky) {
    scenePass_->Uncovered(topFirst, free_);
    glEnable(GL_SCISSOR_TEST);
    for (const auto& rect : free_) {
      glScissor(rect[0], rect[1], rect[2], rect[3]);
      for (const Placed& placed : skies_)
        sky_->Draw(static_cast<const TGLEarthSkyDome&>(*placed.Object), placed.Absolute, view, projection);
    }
    glDisable(GL_SCISSOR_TEST);
  }
  timing_.Mark("sky");
}

// Whether the settled picture needs drawing again only inside a rectangle of its own pixels (returned in
// rect): where the objects that left it, joined it or changed look stand, when that is a small part of the
// frame. A beam the pointer passes over leaves and joins again; the rest of the picture stays as it is.
bool SceneRenderer::SettledChange(int* rect) const {
  if (!cache_->SettledValid()) return false;
  glm::vec2 low, high;
  if (!scenePass_->ChangedBounds(ScenePass::Settled, settledKey_, low, high)) return false;
  const int w = cache_->Width(), h = cache_->Height();
  if (low.x > high.x) {
    rect[0] = rect[1] = rect[2] = rect[3] = 0;
    return true;
  }
  PixelRect(low, high, w, h, cache_->TopFirst(), rect);
  return 2.0 * rect[2] * rect[3] <= double(w) * h;
}

// After the settled picture was drawn again inside rect: the grid's and the HUD's pictures over it likewise,
// where they still hold this frame's grid and HUD; else they are made whole again when next wanted.
void SceneRenderer::RedrawOverSettled(const int* rect, const glm::mat4& viewProjection,
                                      const RenderRequest& request) {
  if (!cache_->GriddedValid()) return;
  if (!GriddedHoldsThisGrid() || !cache_->BeginGridded(rect, !gridLines_.empty())) {
    cache_->InvalidateGridded();
    return;
  }
  const Within own{rect, cache_->Width(), cache_->Height(), cache_->TopFirst()};
  Scissored(rect, [&] { DrawGrid(viewProjection, own); });
  cache_->EndGridded();
  if (!cache_->ToppedValid()) return;
  if (lastOverlayKey_ != toppedKey_ || !cache_->BeginTopped(rect)) {
    cache_->InvalidateTopped();
    return;
  }
  Scissored(rect, [&] { ReplayOverlay(request, own); });
  cache_->EndTopped();
}

// Whether the frame (or the still picture) now starts as a copy of the backdrop: the cleared frame with the
// still planes drawn on it. The planes are drawn first that way instead of last, which gives the same
// picture: everything else stands in front of them. The backdrop is made the second time the still part is
// drawn with the same planes and camera, so a moving camera never pays for it.
bool SceneRenderer::StartFromBackdrop(const RenderRequest& request, bool intoStill) {
  if (!scenePass_->HasPlanes(ScenePass::Still) ||
      (!intoStill && !cache_->Fit(request.Width, request.Height, request.TopFirst)))
    return false;
  backdropWanted_ = lastFrameKey_;  // the camera, frame size, lights, clear colour and pictures
  scenePass_->AppendPlanesKey(ScenePass::Still, backdropWanted_);
  bool copied = false;
  if (cache_->BackdropValid() && backdropWanted_ == backdropKey_) {
    copied = cache_->CopyBackdrop(intoStill);
  } else if (backdropWanted_ == backdropSeen_ && cache_->BeginBackdrop()) {
    Clear(request.Background);
    scenePass_->DrawOpaque(ScenePass::Still, ScenePass::Part::Planes);
    cache_->EndBackdrop(intoStill);
    backdropKey_ = backdropWanted_;
    copied = cache_->CopyBackdrop(intoStill);
    timing_.Mark("backdrop drawn");
  }
  std::swap(backdropSeen_, backdropWanted_);
  if (copied) framesSinceBackdrop_ = 0;
  return copied;
}

void SceneRenderer::DrawOverlay(const RenderRequest& request) {
  RecordOverlay(request);
  ReplayOverlay(request);
}

void SceneRenderer::ReplayOverlay(const RenderRequest& request, const Within& within) {
  if (sprites_->RecordedRuns().empty()) return;
  float box[4];  // in the sprites' pixels: left, top, right, bottom, with a pixel to spare
  if (within.Rect) {
    const int* r = within.Rect;
    const float top = within.TopFirst ? float(r[1]) : float(within.Height - r[1] - r[3]);
    box[0] = float(r[0]) - 1;
    box[1] = top - 1;
    box[2] = float(r[0] + r[2]) + 1;
    box[3] = top + float(r[3]) + 1;
  }
  sprites_->Begin(request.Width, request.Height, textures_->White());
  sprites_->Replay(within.Rect ? box : nullptr);
  sprites_->End();
}

// What the HUD, GUI and menu draw this frame, recorded: textures are made as needed, nothing is drawn yet.
void SceneRenderer::RecordOverlay(const RenderRequest& request) {
  sprites_->StartRecording(textures_->White());
  for (const TGLBaseSceneObject* object : overlay_) {
    if (auto* control = dynamic_cast<const TGLBaseControl*>(object)) {
      gui_->Draw(*control, request.GuiLayout);
    } else if (auto* menu = dynamic_cast<const TGLGameMenu*>(object)) {
      menu_->Draw(*menu, request.Width, request.Height);
    } else if (auto* text = dynamic_cast<const TGLHUDText*>(object)) {
      if (text->BitmapFont && !text->Text.empty())
        text_->DrawAnchored(*text->BitmapFont, text->Text, text->Position.X, text->Position.Y,
                            text->Alignment, text->Layout, text->ModulateColor);
    } else if (auto* sprite = dynamic_cast<const TGLHUDSprite*>(object)) {
      const TGLMaterial& own = sprite->Material;
      const TGLLibMaterial* lib =
          own.MaterialLibrary ? own.MaterialLibrary->LibMaterialByName(own.LibMaterialName) : nullptr;
      const TColor diffuse = lib ? lib->Material.FrontProperties.Diffuse : own.FrontProperties.Diffuse;
      const GpuTexture& picture = lib ? textures_->ForMaterial(lib->Material.Texture) : GpuTexture{};
      const float x0 = sprite->Position.X - sprite->Width / 2, y0 = sprite->Position.Y - sprite->Height / 2;
      // A picture shows as drawn (only the material's transparency applies); without one, the plain colour.
      TColor tint = picture.Id ? TColor{1, 1, 1, diffuse.A} : diffuse;
      sprites_->SetAdditive(lib && lib->Material.BlendingMode == TBlendingMode::bmAdditive);
      sprites_->SetTexture(picture.Id);
      sprites_->Quad(x0, y0, x0 + sprite->Width, y0 + sprite->Height, 0, 0, 1, 1, tint);
      sprites_->SetAdditive(false);
    }
  }
  sprites_->StopRecording();
}

void SceneRenderer::DrawCanvas(const TGLCanvas& canvas, int width, int height) {
  if (canvas.Strokes.empty()) return;
  sprites_->Begin(width, height, textures_->White());
  DrawCanvasStrokes(*sprites_, canvas);
  sprites_->End();
}
