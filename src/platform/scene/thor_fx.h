#pragma once
// Lightning bolts of the menu scene: a manager with the bolt's look, and an effect on each source object.
#include "platform/scene/scene_object.h"

class TGLCadencer;

class TGLThorFXManager {
 public:
  TGLCoordinates Target{0, 5, 0};  // offset of the bolt's end from its source object
  TGLCadencer* Cadencer = nullptr;
  int Maxpoints = 64;
  float GlowSize = 0.2f;
  TColor InnerColor{1, 1, 1, 1};
  TColor OuterColor{0, 0, 1, 0};
  bool Core = true, Glow = true;
  float Wildness = 0.8f;
  bool Disabled = false;
};

class TGLBThorFX : public TGLBehaviour {
 public:
  TGLThorFXManager* Manager = nullptr;
};
