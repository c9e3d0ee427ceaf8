#pragma once
// Draws one scene as the camera sees it into the current W x H frame: the sky, the solid objects, the
// building grid, lightning, and then the 2D layer (GUI, HUD pictures and texts, the game menu) in the
// scene's tree order, later objects over earlier ones. Everything is read from the scene model; nothing in
// it is changed. Needs a current OpenGL 3.3 context for its whole life.
#include <array>
#include <glm/glm.hpp>
#include <memory>
#include <vector>

#include "platform/render/pass_timing.h"
#include "platform/render/world_colour_batch.h"
#include "platform/scene/scene_types.h"

class TGLBaseSceneObject;
class TGLCamera;
class TGLCanvas;
class TGLGuiLayout;
class TGLScene;
class MeshLibrary;
class TextureCache;
class ScenePass;
class SkyDome;
class WorldColourBatch;
class LightningDrawing;
class SpriteBatch;
class TextDrawing;
class GuiDrawing;
class GameMenuDrawing;
class StillLayerCache;

struct RenderRequest {
  TGLScene* Scene = nullptr;
  const TGLCamera* Camera = nullptr;
  int Width = 0, Height = 0;
  TColor Background = clr::Black;
  const TGLGuiLayout* GuiLayout = nullptr;  // skin of GUI controls that name none of their own
  bool TopFirst = false;                    // the frame bound for drawing keeps its top row first
};

class SceneRenderer {
 public:
  SceneRenderer();
  SceneRenderer(const SceneRenderer&) = delete;
  SceneRenderer& operator=(const SceneRenderer&) = delete;
  ~SceneRenderer();

  // The cel-shading programs compiled and linked on this context.
  bool CelShadingSupported() const;
  // Every program the renderer needs was built (false means the driver cannot draw the game).
  bool Ok() const;
  void Render(const RenderRequest& request);
  // Draws a canvas's strokes over the frame.
  void DrawCanvas(const TGLCanvas& canvas, int width, int height);

  // Keeping the still part of level frames between frames (on by default). Off, every frame is drawn whole;
  // the pictures are the same either way.
  void SetStillCache(bool on);
  struct Counters {
    unsigned long Frames = 0;         // level-scene frames drawn
    unsigned long FromCache = 0;      // of them, started from the kept still picture
    unsigned long CacheBuilds = 0;    // times the still picture was drawn anew
    unsigned long SettledBuilds = 0;  // times only the settled objects over it were
  };
  const Counters& Stats() const { return stats_; }
  // Large pictures (TextureCache::kLargeTexels and more) on the card now.
  int LargePictures() const;
  // Where the time of frames goes, pass by pass (off unless switched on).
  PassTiming& Timing() { return timing_; }

 private:
  struct Placed {
    const TGLBaseSceneObject* Object;
    glm::mat4 Absolute;
  };
  void Visit(const TGLBaseSceneObject& object, const glm::mat4& parent, bool visible);
  void DrawOverlay(const RenderRequest& request);
  void DrawStill(const RenderRequest& request, const glm::mat4& view, const glm::mat4& projection,
                 bool topFirst, bool intoStill);
  bool StartFromBackdrop(const RenderRequest& request, bool intoStill);
  bool SettledChange(int* rect) const;
  void RedrawOverSettled(const int* rect, const glm::mat4& viewProjection, const RenderRequest& request);

  PassTiming timing_;
  std::unique_ptr<MeshLibrary> meshes_;
  std::unique_ptr<TextureCache> textures_;
  std::unique_ptr<ScenePass> scenePass_;
  std::unique_ptr<SkyDome> sky_;
  std::unique_ptr<WorldColourBatch> worldBatch_;
  std::unique_ptr<LightningDrawing> lightning_;
  std::unique_ptr<SpriteBatch> sprites_;
  std::unique_ptr<TextDrawing> text_;
  std::unique_ptr<GuiDrawing> gui_;
  std::unique_ptr<GameMenuDrawing> menu_;

  // Gathered per frame; kept to reuse their storage.
  std::vector<Placed> skies_, grids_, bolts_;
  std::vector<const TGLBaseSceneObject*> overlay_;
  std::vector<std::array<int, 4>> free_;  // where the sky may show

  // A rectangle of a frame's pixels (x, y, width, height) with the frame's size and row order, where
  // something is drawn again (scissored); none: the whole frame.
  struct Within {  // Within{} is the whole frame
    const int* Rect;
    int Width, Height;
    bool TopFirst;
  };
  void DrawGrid(const glm::mat4& viewProjection, const Within& within = {});
  bool KeepGrid(const glm::mat4& viewProjection);
  bool GriddedHoldsThisGrid() const;
  void RecordOverlay(const RenderRequest& request);
  void ReplayOverlay(const RenderRequest& request, const Within& within = {});
  bool KeepOverlay(const RenderRequest& request);

  std::unique_ptr<StillLayerCache> cache_;
  std::vector<WorldColourBatch::Vertex> gridLines_;      // this frame's grid
  std::vector<WorldColourBatch::Vertex> boltTriangles_;  // and lightning
  std::vector<unsigned char> griddedKey_;                // the grid in the gridded picture
  std::vector<std::array<int, 4>> plain_;                // x, y, width, height: see KeepGrid
  std::vector<std::array<glm::vec2, 2>> boxes_;          // kept for their storage
  bool gridKept_ = false;
  std::vector<unsigned char> overlayKey_, lastOverlayKey_, toppedKey_;  // the recorded HUD and GUI
  bool overlayKept_ = false;
  bool cacheOn_ = true;
  // An object that came to rest waits this many frames after the last redraw of its kept picture before
  // joining it. Redrawing the still picture shades the whole frame; the settled one only the objects that
  // changed once (the beams a passing pointer lit), and it is cheaper than drawing them live every frame.
  static constexpr int kStillSpacing = 30, kSettledSpacing = 5;
  int framesSinceStill_ = 0, framesSinceSettled_ = 0;
  std::vector<unsigned char> frameKey_, lastFrameKey_, stillKey_, settledKey_, wantedKey_;
  std::vector<unsigned char> backdropKey_, backdropSeen_, backdropWanted_;  // see StartFromBackdrop
  // The backdrop is let go after this many frames without use (some four seconds at 60 frames a second).
  static constexpr int kBackdropIdleFrames = 240;
  int framesSinceBackdrop_ = 0;
  Counters stats_;
};
