#pragma once
// The scene graph: a tree of objects that own their children and behaviours. Logic only; the renderer
// reads it and never decides anything.
#include <glm/glm.hpp>
#include <memory>
#include <string>
#include <vector>

#include "platform/scene/material.h"
#include "platform/scene/scene_types.h"

class TGLBaseSceneObject;

// Something attached to a scene object and owned by it (physics bodies, effects).
class TGLBehaviour {
 public:
  virtual ~TGLBehaviour() = default;
  TGLBaseSceneObject* OwnerObject = nullptr;
};

class TGLBaseSceneObject {
 public:
  TGLBaseSceneObject() = default;
  TGLBaseSceneObject(const TGLBaseSceneObject&) = delete;
  TGLBaseSceneObject& operator=(const TGLBaseSceneObject&) = delete;
  virtual ~TGLBaseSceneObject();

  std::string Name;
  TGLCoordinates Position;
  bool Visible = true;
  int Tag = 0;
  float TagFloat = 0;
  TGLMaterial Material;

  // Orientation. Setting an angle rebuilds the rotation from the three angles (turn about Y, then pitch
  // about X, then roll about Z); physics writes the rotation directly and leaves the angles alone.
  float RollAngle() const { return roll_; }
  float PitchAngle() const { return pitch_; }
  float TurnAngle() const { return turn_; }
  void SetRollAngle(float degrees);
  void SetPitchAngle(float degrees);
  void SetTurnAngle(float degrees);
  // Local axes: X right, Y up, Z direction. Columns of the rotation.
  const glm::mat3& Rotation() const { return rotation_; }
  void SetRotation(const glm::mat3& r) { rotation_ = r; }
  glm::vec3 Direction() const { return rotation_[2]; }
  glm::vec3 Up() const { return rotation_[1]; }
  void SetDirectionUp(glm::vec3 direction, glm::vec3 up);

  // Placement relative to the parent, and in the scene.
  glm::mat4 LocalMatrix() const;
  glm::mat4 AbsoluteMatrix() const;
  glm::vec3 AbsolutePosition() const;

  // Tree.
  TGLBaseSceneObject* Parent() const { return parent_; }
  int Count() const { return static_cast<int>(children_.size()); }
  TGLBaseSceneObject* Children(int i) const { return children_[i].get(); }
  template <class T>
  T* AddNewChild() {
    auto child = std::make_unique<T>();
    T* raw = child.get();
    AdoptChild(std::move(child));
    return raw;
  }
  void AdoptChild(std::unique_ptr<TGLBaseSceneObject> child);
  void DeleteChildren();
  // Removes this object from its parent and destroys it with its children and behaviours.
  void Free();
  TGLBaseSceneObject* FindChild(const std::string& name, bool recursive = true);

  // Behaviours, owned.
  std::vector<std::unique_ptr<TGLBehaviour>> Behaviours;
  template <class T>
  T* AddNewBehaviour() {
    auto b = std::make_unique<T>();
    T* raw = b.get();
    b->OwnerObject = this;
    Behaviours.push_back(std::move(b));
    return raw;
  }
  template <class T>
  T* GetBehaviour() const {
    for (auto& b : Behaviours)
      if (auto* t = dynamic_cast<T*>(b.get())) return t;
    return nullptr;
  }
  void FreeBehaviour(TGLBehaviour* behaviour);

 private:
  void RebuildRotation();
  TGLBaseSceneObject* parent_ = nullptr;
  std::vector<std::unique_ptr<TGLBaseSceneObject>> children_;
  float roll_ = 0, pitch_ = 0, turn_ = 0;
  glm::mat3 rotation_{1.0f};
};

class TGLDummyCube : public TGLBaseSceneObject {};

// Box centred on its position: width along local X, height along local Y, depth along local Z.
class TGLCube : public TGLBaseSceneObject {
 public:
  float CubeWidth = 1, CubeHeight = 1, CubeDepth = 1;
};

// Cylinder along its local Y axis.
class TGLCylinder : public TGLBaseSceneObject {
 public:
  float BottomRadius = 0.5f, TopRadius = 0.5f, Height = 1;
};

class TGLSphere : public TGLBaseSceneObject {
 public:
  float Radius = 0.5f;
};

// Rectangle in its local X-Y plane, facing +Z.
class TGLPlane : public TGLBaseSceneObject {
 public:
  float Width = 1, Height = 1;
};

struct TGLSamplingScale {
  float Min = -1, Max = 1, Step = 0.4f;
};

enum class TGLXYZGridLinesStyle { glsLine, glsSegments };

// The building grid: lines in its local X-Y plane at multiples of the steps between Min and Max.
class TGLXYZGrid : public TGLBaseSceneObject {
 public:
  TGLSamplingScale XSamplingScale, YSamplingScale, ZSamplingScale{0, 0, 0.1f};
  TColor LineColor{0, 0, 0, 0.5f};
  bool AntiAliased = true;
  TGLXYZGridLinesStyle LinesStyle = TGLXYZGridLinesStyle::glsLine;
};

// Sky around the level: a gradient dome with a sun.
class TGLEarthSkyDome : public TGLBaseSceneObject {
 public:
  float SunElevation = 75;
  float Turbidity = 15;
  bool Twinkle = true;  // sdoTwinkle
  int Slices = 48, Stacks = 24;
};

enum class TLightStyle { lsSpot, lsOmni, lsParallel };

class TGLLightSource : public TGLBaseSceneObject {
 public:
  TLightStyle LightStyle = TLightStyle::lsOmni;
  float ConstAttenuation = 1;
  float SpotCutOff = 180;
  TColor Diffuse = clr::White;
};

// A pin-hole camera looking along its local -Z (or at its target), +Y up.
class TGLCamera : public TGLBaseSceneObject {
 public:
  float FocalLength = 50;   // millimetres, on the 1024-pixel reference film at 96 dpi
  float DepthOfView = 100;  // far plane
  float SceneScale = 1;
  TGLBaseSceneObject* TargetObject = nullptr;

  // Orbits about the target: pitch about the camera's right axis, turn about the up axis (degrees).
  void MoveAroundTarget(float pitchDelta, float turnDelta);
  // Moves along the line to the target by distance (toward it when positive), without limits.
  void MoveTowardTarget(float distance);

  glm::mat4 ViewMatrix() const;
  glm::mat4 ProjectionMatrix(int viewportWidth, int viewportHeight) const;
};

class TGLBitmapFont;

// Screen-space picture: Position X, Y is its centre in pixels (origin top left).
class TGLHUDSprite : public TGLBaseSceneObject {
 public:
  float Width = 16, Height = 16;
};

// Screen-space text anchored at Position X, Y (pixels) by its alignment and layout. Text is Windows-1250.
class TGLHUDText : public TGLBaseSceneObject {
 public:
  std::string Text;
  TGLBitmapFont* BitmapFont = nullptr;
  TAlignment Alignment = TAlignment::taLeftJustify;
  TTextLayout Layout = TTextLayout::tlTop;
  TColor ModulateColor = clr::White;
};

// A scene: the root of one tree.
class TGLScene {
 public:
  TGLDummyCube Objects;
};
