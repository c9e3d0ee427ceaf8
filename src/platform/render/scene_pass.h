#pragma once
// The solid objects of a scene: boxes, cylinders, spheres and planes with their materials, lit by the
// scene's omni lights. Objects are gathered each frame, grouped by mesh and material and drawn instanced,
// so hundreds of beam pieces cost a handful of draws. Cel-shaded materials get banded light and a dark
// outline (a back-face hull pushed out a fixed number of pixels); transparent and additive objects come
// last, far to near, without depth writes.
//
// Solid objects are kept apart by how long their look has stayed the same, so the renderer can keep the
// picture of those that do not change between frames and draw only the rest over it:
//   - Still: unchanged since they appeared (walls, background, anchors, boards, beams nobody touched);
//   - Settled: changed at some time but unchanged for a while now (a beam the pointer highlighted once);
//   - Live: changed lately (the dragged beam, every piece of a running simulation).
// The tiers are drawn in that order. Keeping the settled ones apart means a beam that changes again costs
// only a redraw of the settled tier, not of the whole still picture.
#include <epoxy/gl.h>

#include <array>
#include <cstdint>
#include <glm/glm.hpp>
#include <unordered_map>
#include <vector>

#include "platform/render/gl_program.h"
#include "platform/scene/material.h"

class MeshLibrary;
class PassTiming;
class TextureCache;
class TGLBaseSceneObject;

class ScenePass {
 public:
  ScenePass(MeshLibrary& meshes, TextureCache& textures, PassTiming& timing);
  ScenePass(const ScenePass&) = delete;
  ScenePass& operator=(const ScenePass&) = delete;
  ~ScenePass();

  // The programs of plain materials compiled and linked on this context.
  bool Ok() const { return lit_[0].Ok() && lit_[kTexturedBit].Ok(); }
  // The cel-shading programs (banded light and the outline hull) compiled and linked.
  bool CelOk() const {
    return Ok() && lit_[kCelBit].Ok() && lit_[kCelBit | kTexturedBit].Ok() && outline_.Ok();
  }

  void Begin(const glm::mat4& view, const glm::mat4& projection, int frameWidth, int frameHeight);
  void AddLight(glm::vec3 position, TColor colour);
  // The camera, frame size and lights of this frame as bytes, for telling whether they changed.
  void AppendFrameKey(std::vector<unsigned char>& key) const;
  // A box, cylinder, sphere or plane with its placement in the scene; other objects are ignored.
  void AddObject(const TGLBaseSceneObject& object, const glm::mat4& absolute);
  enum Tier { Still, Settled, Live, kTiers };
  // Sorts this frame's objects and hands their data to the graphics card. An object unchanged for
  // kSteadyFrames frames leaves the live tier; it joins its tier only when promote[tier] is true (or it was
  // there in the previous frame), so objects coming to rest one by one do not change a tier every frame.
  void Prepare(const bool (&promote)[2]);
  static constexpr int kSteadyFrames = 5;
  // The solid objects of one tier with their outlines, then (after anything else that belongs behind them,
  // such as the sky) the blended ones.
  // Part: the planes of a tier (the level's background) come last in it, so they can be drawn apart.
  enum class Part { All, Planes, AllButPlanes };
  void DrawOpaque(Tier tier, Part part = Part::All);
  bool HasPlanes(Tier tier) const { return planesBegin_[tier] < tierEnd_[tier]; }
  // The looks of a tier's planes, appended: equal keys, equal pictures of them.
  void AppendPlanesKey(Tier tier, std::vector<unsigned char>& key) const;
  void DrawBlended();
  size_t Count(Tier tier) const { return tierEnd_[tier] - TierBegin(tier); }
  // The parts of the frame that the live and the blended objects may touch, outlines included: one rectangle
  // in normalised device coordinates (-1..1) for each. False when one reaches behind the camera.
  bool LiveBoxes(std::vector<std::array<glm::vec2, 2>>& boxes) const;
  // The parts of the frame that the still tier's solid shapes leave uncovered, as at most kMaxFree rectangles
  // of whole pixels (x, y, width, height; rows from the top when topFirst, else from the bottom); none when
  // they cover it all. Conservative: a pixel counted as covered lies inside one shape's outline for certain.
  // What lies behind them there (the sky) need not be drawn.
  void Uncovered(bool topFirst, std::vector<std::array<int, 4>>& rects) const;
  static constexpr int kMaxFree = 4;
  // Everything that decides the picture of the still or the settled tier, in drawing order: equal keys, equal
  // pictures.
  const std::vector<unsigned char>& Key(Tier tier) const { return tierKey_[tier]; }
  // Where the picture of a tier drawn for `before` (an earlier Key) differs from one drawn now: the bounds in
  // normalised device coordinates of the objects that left, joined or changed, outlines included. False when
  // that cannot be told (the objects that stayed are drawn in another order, or one reaches behind the
  // camera): then the whole picture is to be drawn again. An empty change gives low > high.
  bool ChangedBounds(Tier tier, const std::vector<unsigned char>& before, glm::vec2& low,
                     glm::vec2& high) const;

 private:
  struct Instance {
    float Model[16];
    float Normal[9];
    float Diffuse[4];
    float Ambient[4];
    float Emission[4];
  };
  struct Item {
    const TGLBaseSceneObject* Object;
    Tier InTier;
    int Mesh;
    GLuint Texture;
    bool SphereMap;
    bool VertexTexture;  // the picture read at the corners (see AddObject)
    bool BaseLevelOnly;  // the picture read from its full-size level alone (see AddObject)
    float TexWidth, TexHeight;
    float TexScale[2];
    const TGLCelShader* Cel;
    TBlendingMode Blend;
    float Depth;  // distance in front of the camera, for far-to-near order
    uint32_t Instance;
  };
  // What an object looks like this frame, byte for byte comparable (padding zeroed).
  struct Look {
    Instance Data;
    int Mesh;
    GLuint Texture;
    int SphereMap;
    float TexScale[2];
    const TGLCelShader* Cel;
    int Outlines;
    float OutlineColour[4];
    float OutlineWidth;
  };
  struct History {
    Look Last;
    int SameFrames = 0;
    bool Changed = false;  // its look has changed at least once
    Tier InTier = Live;
    uint32_t SeenFrame = 0;
  };
  Look LookOf(const Item& item) const;
  // Widens low..high (normalised device coordinates) by a placed unit mesh (its model matrix); false when it
  // reaches behind the camera.
  bool AddProjected(const float* model, glm::vec2& low, glm::vec2& high) const;
  void Classify(const bool (&promote)[2]);
  size_t TierBegin(Tier tier) const { return tier == Still ? 0 : tierEnd_[tier - 1]; }
  static bool SameGroup(const Item& a, const Item& b);
  void DrawOutlines(size_t first, size_t end);
  void BindInstances(int mesh, size_t firstInstance);
  void SetMaterialUniforms(const Item& item);
  void DrawRun(size_t first, size_t count);  // instances order_[first ..] of one group

  MeshLibrary& meshes_;
  TextureCache& textures_;
  PassTiming& timing_;
  void MarkRun(const char* what, const Item& item);
  static constexpr int kTexturedBit = 1, kCelBit = 2, kVertexTextureBit = 4, kVariants = 8;
  static constexpr float kVertexTexels = 4;
  // Shown at least this many pixels a texel; where a texel covers more than 0.71 pixels the mipmaps give the
  // full-size level anyway.
  static constexpr float kEnlargedMargin = 1.0f;
  GLuint baseLevelSampler_ = 0;
  static int Variant(const Item& item);
  void SetFrameUniforms();
  GlProgram lit_[kVariants], outline_;
  struct LitLocations {
    GLint ViewProjection, View, Texture, LightCount, LightPos, LightColour, SphereMap, TexScale, CelLight,
        TwoSided;
  } litLoc_[kVariants]{};
  int currentVariant_ = -1;
  struct OutlineLocations {
    GLint ViewProjection, Viewport, Width, Colour;
  } outlineLoc_{};
  GLuint instanceVbo_ = 0;
  size_t instanceCapacity_ = 0;
  glm::mat4 view_{1}, projection_{1}, viewProjection_{1};
  int frameWidth_ = 0, frameHeight_ = 0;
  std::vector<glm::vec3> lightPositions_;
  std::vector<glm::vec3> lightColours_;
  std::vector<Item> items_;
  std::vector<Instance> instances_;
  std::vector<uint32_t> order_;
  size_t opaqueCount_ = 0, tierEnd_[kTiers] = {}, planesBegin_[kTiers] = {};
  std::unordered_map<const TGLBaseSceneObject*, History> history_;
  uint32_t frame_ = 0;
  std::vector<unsigned char> tierKey_[kTiers];
  std::vector<Instance> sorted_;
  std::vector<bool> vaoPrepared_;
};
