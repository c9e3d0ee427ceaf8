#pragma once
// Materials: the library of named materials that level and construction objects refer to, and the own
// material every object carries (used when it is detached from the library, e.g. stress colours).
#include <memory>
#include <string>
#include <vector>

#include "platform/scene/scene_types.h"

enum class TBlendingMode { bmOpaque, bmTransparency, bmAdditive };
enum class TTextureMappingMode { tmmUser, tmmSphere };

struct TGLFaceProperties {
  TColor Ambient{0.2f, 0.2f, 0.2f, 1};
  TColor Diffuse{0.8f, 0.8f, 0.8f, 1};
  TColor Emission{0, 0, 0, 1};
  TColor Specular{0, 0, 0, 1};
  int Shininess = 0;
};

struct TGLTexture {
  std::string ImageFileName;  // game-style path, e.g. "data\barrel.bmp"; empty = no picture
  bool Disabled = true;
  TTextureMappingMode MappingMode = TTextureMappingMode::tmmUser;
  float TextureScale[3] = {1, 1, 1};
  // Bumped whenever the picture is replaced, so the renderer knows to upload it again.
  unsigned Revision = 0;
  void LoadImage(const std::string& fileName) {
    ImageFileName = fileName;
    ++Revision;
  }
};

class TGLShader {
 public:
  virtual ~TGLShader() = default;
};

// Cartoon shading with dark outlines; drawn by the renderer when a material refers to it.
class TGLCelShader : public TGLShader {
 public:
  bool Outlines = true;  // csoOutlines
  bool Textured = true;  // csoTextured
  TColor OutlineColor{0.004f, 0.004f, 0.004f, 1};
  float OutlineWidth = 2;
};

struct TGLMaterialData {
  TGLFaceProperties FrontProperties;
  TBlendingMode BlendingMode = TBlendingMode::bmOpaque;
  TGLTexture Texture;
};

class TGLLibMaterial {
 public:
  std::string Name;
  int Tag = 0;
  TGLMaterialData Material;
  TGLShader* Shader = nullptr;
};

class TGLMaterialLibrary {
 public:
  TGLLibMaterial& Add(const std::string& name);
  TGLLibMaterial* LibMaterialByName(const std::string& name);
  const TGLLibMaterial* LibMaterialByName(const std::string& name) const;
  std::vector<std::unique_ptr<TGLLibMaterial>> Materials;
};

// The material of one scene object: a library material by name while MaterialLibrary is set, else its own
// front colour.
struct TGLMaterial {
  TGLMaterialLibrary* MaterialLibrary = nullptr;
  std::string LibMaterialName;
  TGLFaceProperties FrontProperties;
  TBlendingMode BlendingMode = TBlendingMode::bmOpaque;
};
