#include "platform/scene/material.h"

TGLLibMaterial& TGLMaterialLibrary::Add(const std::string& name) {
  Materials.push_back(std::make_unique<TGLLibMaterial>());
  Materials.back()->Name = name;
  return *Materials.back();
}

// Names are looked up the way the game writes them; the first of equal names wins.
TGLLibMaterial* TGLMaterialLibrary::LibMaterialByName(const std::string& name) {
  for (auto& m : Materials)
    if (m->Name == name) return m.get();
  return nullptr;
}

const TGLLibMaterial* TGLMaterialLibrary::LibMaterialByName(const std::string& name) const {
  for (auto& m : Materials)
    if (m->Name == name) return m.get();
  return nullptr;
}
