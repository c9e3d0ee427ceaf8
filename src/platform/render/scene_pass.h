#pragma once
// The solid objects of a scene: boxes, cylinders, spheres and planes with their materials, lit by the
// scene's omni lights. Objects are gathered each frame, grouped by mesh and material and drawn instanced,
// so hundreds of beam pieces cost a handful of draws. Cel-shaded materials get banded light and a dark
// outline (a back-face hull pushed out a fixed number of pixels); transparent and additive objects come
// last, far to near, without depth writes.
//
// Solid objects whose placement and material stayed the same for a while are "still" (walls, background,
// anchors, boards, and beams nobody touches): they are drawn first, apart from the rest, so the renderer can
// keep their picture between frames and draw only what changes over it.
#include <epoxy/gl.h>

#include <cstdint>
#include <glm/glm.hpp>
#include <unordered_map>
#include <vector>

#include "platform/render/gl_program.h"
#include "platform/scene/material.h"

class MeshLibrary;
class TextureCache;
class TGLBaseSceneObject;

class ScenePass {
 public:
  ScenePass(MeshLibrary& meshes, TextureCache& textures);
  ScenePass(const ScenePass&) = delete;
  ScenePass& operator=(const ScenePass&) = delete;
  ~ScenePass();

  // The programs of plain materials compiled and linked on this context.
  bool Ok() const { return lit_[0].Ok() && lit_[kTexturedBit].Ok(); }
  // The cel-shading programs (banded light and the outline hull) compiled and linked.
  bool CelOk() const { return Ok() && lit_[kCelBit].Ok() && lit_[kCelBit | kTexturedBit].Ok() && outline_.Ok(); }

  void Begin(const glm::mat4& view, const glm::mat4& projection, int frameWidth, int frameHeight);
  void AddLight(glm::vec3 position, TColor colour);
  // The camera, frame size and lights of this frame as bytes, for telling whether they changed.
  void AppendFrameKey(std::vector<unsigned char>& key) const;
  // A box, cylinder, sphere or plane with its placement in the scene; other objects are ignored.
  void AddObject(const TGLBaseSceneObject& object, const glm::mat4& absolute);
  // Sorts this frame's objects and hands their data to the graphics card. An object unchanged for
  // kStillFrames frames joins the still part; one that was not still in the previous frame joins only when
  // promote is true, so a set of objects coming to rest one by one does not change the still part every frame.
  void Prepare(bool promote);
  static constexpr int kStillFrames = 30;
  // The still or the changing solid objects with their outlines, then (after anything else that belongs
  // behind them, such as the sky) the blended ones.
  void DrawOpaque(bool still);
  void DrawBlended();
  size_t StillCount() const { return stillCount_; }
  // Everything that decides the picture of the still part, in drawing order: equal keys, equal pictures.
  const std::vector<unsigned char>& StillKey() const { return stillKey_; }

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
    bool Still;
    int Mesh;
    GLuint Texture;
    bool SphereMap;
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
    bool Still = false;
    uint32_t SeenFrame = 0;
  };
  Look LookOf(const Item& item) const;
  void Classify(bool promote);
  static bool SameGroup(const Item& a, const Item& b);
  void DrawOutlines(size_t first, size_t end);
  void BindInstances(int mesh, size_t firstInstance);
  void SetMaterialUniforms(const Item& item);
  void DrawRun(size_t first, size_t count);  // instances order_[first ..] of one group

  MeshLibrary& meshes_;
  TextureCache& textures_;
  static constexpr int kTexturedBit = 1, kCelBit = 2, kVariants = 4;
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
  size_t opaqueCount_ = 0, stillCount_ = 0;
  std::unordered_map<const TGLBaseSceneObject*, History> history_;
  uint32_t frame_ = 0;
  std::vector<unsigned char> stillKey_;
  std::vector<Instance> sorted_;
  std::vector<bool> vaoPrepared_;
};
