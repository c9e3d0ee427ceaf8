#include "platform/render/scene_pass.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <glm/gtc/type_ptr.hpp>
#include <string>
#include <string_view>
#include <unordered_set>

#include "platform/render/mesh_library.h"
#include "platform/render/pass_timing.h"
#include "platform/render/texture_cache.h"
#include "platform/scene/scene_object.h"

namespace {

constexpr int kMaxLights = 4;
constexpr GLuint kModelLoc = 4, kNormalLoc = 8, kDiffuseLoc = 11, kAmbientLoc = 12, kEmissionLoc = 13;

// The per-instance attributes both programs read, at the locations the instance buffer is bound to: one
// text for both, made from the same constants.
std::string InstancePrelude() {
  auto at = [](GLuint location) { return "layout(location = " + std::to_string(location) + ") in "; };
  std::string text;
  for (GLuint i = 0; i < 4; ++i) text += at(kModelLoc + i) + "vec4 iModel" + std::to_string(i) + ";\n";
  for (GLuint i = 0; i < 3; ++i) text += at(kNormalLoc + i) + "vec3 iNormal" + std::to_string(i) + ";\n";
  text += at(kDiffuseLoc) + "vec4 iDiffuse;\n";
  text += at(kAmbientLoc) + "vec4 iAmbient;\n";
  text += at(kEmissionLoc) + "vec4 iEmission;\n";
  return text;
}

// The light model: materials keep their colour where the light meets them square on; faces turned away
// keep a fill of it so shapes stay readable; cel shading replaces the smooth falloff with three bands.
// Light is worked out at the vertices (cel shading bands the interpolated intensity per pixel, so band edges
// stay sharp), which keeps the per-pixel work to a colour and a texture read: the software renderer fills
// the whole screen this way many times a second.
const char* kLitVertex = R"(
layout(location = 0) in vec3 aPos;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in vec2 aUV;
uniform mat4 uViewProjection;
uniform mat4 uView;
uniform bool uSphereMap;
uniform bool uTwoSided;
uniform vec2 uTexScale;
uniform int uLightCount;
uniform vec3 uLightPos[4];
uniform vec3 uLightColour[4];
out vec2 vUV;
out vec3 vLight;
out float vIntensity;
#ifdef VERTEX_TEXTURE
uniform sampler2D uTexture;
out vec4 vTexColour;
#endif
flat out vec4 vDiffuse;
flat out vec3 vBase;
const float kSceneAmbient = 0.2;
const float kFill = 0.3;
void main() {
  mat4 model = mat4(iModel0, iModel1, iModel2, iModel3);
  vec4 world = model * vec4(aPos, 1.0);
  vec3 n = normalize(mat3(iNormal0, iNormal1, iNormal2) * aNormal);
  vLight = vec3(0.0);
  vIntensity = 0.0;
  for (int i = 0; i < uLightCount; ++i) {
    float d = dot(n, normalize(uLightPos[i] - world.xyz));
    d = uTwoSided ? abs(d) : max(d, 0.0);
    vLight += (kFill + (1.0 - kFill) * d) * uLightColour[i];
    vIntensity += d;
  }
  if (uSphereMap) {
    // Reflection of the eye ray in the surface, looked up in the picture as on a mirrored ball.
    vec3 e = normalize((uView * world).xyz);
    vec3 r = reflect(e, normalize(mat3(uView) * n));
    float m = 2.0 * sqrt(r.x * r.x + r.y * r.y + (r.z + 1.0) * (r.z + 1.0));
    vec2 st = vec2(r.x / m + 0.5, r.y / m + 0.5) * uTexScale;
    vUV = vec2(st.x, 1.0 - st.y);
  } else {
    vUV = aUV * uTexScale;
  }
  vDiffuse = iDiffuse;
  vBase = iEmission.rgb + iAmbient.rgb * kSceneAmbient;
#ifdef VERTEX_TEXTURE
  vTexColour = textureLod(uTexture, vUV, 0.0);
#endif
  gl_Position = uViewProjection * world;
}
)";

// The fragment stage comes in variants (cel or smooth light, with or without a picture) rather than
// branching on uniforms: a software renderer would pay for both sides of such a branch at every pixel.
const char* kLitFragment = R"(
flat in vec4 vDiffuse;
flat in vec3 vBase;
out vec4 fragColour;
#ifdef CEL
in float vIntensity;
uniform vec3 uCelLight;
#else
in vec3 vLight;
#endif
#if defined(TEXTURED) && defined(VERTEX_TEXTURE)
in vec4 vTexColour;
#elif defined(TEXTURED)
in vec2 vUV;
uniform sampler2D uTexture;
#endif
void main() {
#ifdef CEL
  vec3 light = (vIntensity > 0.8 ? 1.0 : (vIntensity > 0.4 ? 0.72 : 0.48)) * uCelLight;
#else
  vec3 light = vLight;
#endif
  vec4 colour = vec4(vBase + vDiffuse.rgb * light, vDiffuse.a);
#if defined(TEXTURED) && defined(VERTEX_TEXTURE)
  colour *= vTexColour;
#elif defined(TEXTURED)
  colour *= texture(uTexture, vUV);
#endif
  fragColour = colour;
}
)";

// The hull: back faces moved outwards along the corner directions by a fixed width in pixels, so the
// outline is as thick near and far, whatever the piece's size.
const char* kOutlineVertex = R"(
layout(location = 0) in vec3 aPos;
layout(location = 3) in vec3 aOutline;
uniform mat4 uViewProjection;
uniform vec2 uViewport;
uniform float uWidth;
void main() {
  mat4 model = mat4(iModel0, iModel1, iModel2, iModel3);
  mat3 rotation = mat3(normalize(iNormal0), normalize(iNormal1), normalize(iNormal2));
  vec4 world = model * vec4(aPos, 1.0);
  vec4 c0 = uViewProjection * world;
  vec4 c1 = uViewProjection * (world + vec4(rotation * aOutline * 0.01, 0.0));
  if (c0.w > 0.0 && c1.w > 0.0) {
    vec2 d = (c1.xy / c1.w - c0.xy / c0.w) * uViewport;
    float len = length(d);
    if (len > 1e-6) c0.xy += d / len * (2.0 * uWidth / uViewport) * c0.w;
  }
  gl_Position = c0;
}
)";

const char* kOutlineFragment = R"(#version 330 core
uniform vec4 uColour;
out vec4 fragColour;
void main() { fragColour = uColour; }
)";

void Put(float* dst, TColor c) {
  dst[0] = c.R;
  dst[1] = c.G;
  dst[2] = c.B;
  dst[3] = c.A;
}

}  // namespace

ScenePass::ScenePass(MeshLibrary& meshes, TextureCache& textures, PassTiming& timing)
    : meshes_(meshes), textures_(textures), timing_(timing) {
  for (int variant = 0; variant < kVariants; ++variant) {
    std::string header = "#version 330 core\n";
    if (variant & kTexturedBit) header += "#define TEXTURED\n";
    if (variant & kCelBit) header += "#define CEL\n";
    if (variant & kVertexTextureBit) {
      if (!(variant & kTexturedBit)) continue;  // never used
      header += "#define VERTEX_TEXTURE\n";
    }
    GlProgram& program = lit_[variant];
    program.Build((header + InstancePrelude() + kLitVertex).c_str(), (header + kLitFragment).c_str());
    litLoc_[variant] = {program.Uniform("uViewProjection"), program.Uniform("uView"),
                        program.Uniform("uTexture"),        program.Uniform("uLightCount"),
                        program.Uniform("uLightPos"),       program.Uniform("uLightColour"),
                        program.Uniform("uSphereMap"),      program.Uniform("uTexScale"),
                        program.Uniform("uCelLight"),       program.Uniform("uTwoSided")};
  }
  outline_.Build(("#version 330 core\n" + InstancePrelude() + kOutlineVertex).c_str(), kOutlineFragment);
  outlineLoc_ = {outline_.Uniform("uViewProjection"), outline_.Uniform("uViewport"),
                 outline_.Uniform("uWidth"), outline_.Uniform("uColour")};
  glGenBuffers(1, &instanceVbo_);
  glGenSamplers(1, &baseLevelSampler_);
  glSamplerParameteri(baseLevelSampler_, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glSamplerParameteri(baseLevelSampler_, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glSamplerParameteri(baseLevelSampler_, GL_TEXTURE_WRAP_S, GL_REPEAT);
  glSamplerParameteri(baseLevelSampler_, GL_TEXTURE_WRAP_T, GL_REPEAT);
  items_.reserve(1024);
  instances_.reserve(1024);
  order_.reserve(1024);
  sorted_.reserve(1024);
}

ScenePass::~ScenePass() {
  if (instanceVbo_) glDeleteBuffers(1, &instanceVbo_);
  if (baseLevelSampler_) glDeleteSamplers(1, &baseLevelSampler_);
}

void ScenePass::Begin(const glm::mat4& view, const glm::mat4& projection, int frameWidth, int frameHeight) {
  view_ = view;
  projection_ = projection;
  viewProjection_ = projection * view;
  frameWidth_ = frameWidth;
  frameHeight_ = frameHeight;
  lightPositions_.clear();
  lightColours_.clear();
  items_.clear();
  instances_.clear();
}

void ScenePass::AddLight(glm::vec3 position, TColor colour) {
  if (int(lightPositions_.size()) >= kMaxLights) return;
  lightPositions_.push_back(position);
  lightColours_.push_back({colour.R, colour.G, colour.B});
}

void ScenePass::AppendFrameKey(std::vector<unsigned char>& key) const {
  auto append = [&key](const void* data, size_t size) {
    const auto* bytes = static_cast<const unsigned char*>(data);
    key.insert(key.end(), bytes, bytes + size);
  };
  append(glm::value_ptr(view_), sizeof(glm::mat4));
  append(glm::value_ptr(projection_), sizeof(glm::mat4));
  append(&frameWidth_, sizeof frameWidth_);
  append(&frameHeight_, sizeof frameHeight_);
  for (size_t i = 0; i < lightPositions_.size(); ++i) {
    append(&lightPositions_[i], sizeof(glm::vec3));
    append(&lightColours_[i], sizeof(glm::vec3));
  }
}

void ScenePass::AddObject(const TGLBaseSceneObject& object, const glm::mat4& absolute) {
  int mesh = -1;
  glm::vec3 size(1);
  bool upsideDown = false;
  if (auto* cube = dynamic_cast<const TGLCube*>(&object)) {
    mesh = MeshLibrary::Box;
    size = {cube->CubeWidth, cube->CubeHeight, cube->CubeDepth};
  } else if (auto* cylinder = dynamic_cast<const TGLCylinder*>(&object)) {
    float bottom = cylinder->BottomRadius, top = cylinder->TopRadius;
    // The mesh is built for the larger radius at the bottom; a wider top is the same shape upside down.
    bool flip = top > bottom;
    float base = flip ? top : bottom;
    if (base <= 0) return;
    mesh = meshes_.Cylinder((flip ? bottom : top) / base);
    size = {base, cylinder->Height, base};
    upsideDown = flip;
  } else if (auto* sphere = dynamic_cast<const TGLSphere*>(&object)) {
    mesh = MeshLibrary::Sphere;
    size = glm::vec3(sphere->Radius * 2);
  } else if (auto* plane = dynamic_cast<const TGLPlane*>(&object)) {
    mesh = MeshLibrary::Plane;
    size = {plane->Width, plane->Height, 1};
  }
  if (mesh < 0) return;

  // The material: a library entry while the object refers to the library, else its own colours.
  const TGLMaterial& own = object.Material;
  const TGLLibMaterial* lib =
      own.MaterialLibrary ? own.MaterialLibrary->LibMaterialByName(own.LibMaterialName) : nullptr;
  const TGLFaceProperties& face = lib ? lib->Material.FrontProperties : own.FrontProperties;
  Item item{};
  item.Object = &object;
  item.InTier = Live;
  item.Mesh = mesh;
  item.Blend = lib ? lib->Material.BlendingMode : own.BlendingMode;
  item.Cel = lib ? dynamic_cast<const TGLCelShader*>(lib->Shader) : nullptr;
  item.TexScale[0] = item.TexScale[1] = 1;
  if (lib && !(item.Cel && !item.Cel->Textured)) {
    const TGLTexture& texture = lib->Material.Texture;
    const GpuTexture& picture = textures_.ForMaterial(texture);
    item.Texture = picture.Id;
    item.TexWidth = float(picture.Width);
    item.TexHeight = float(picture.Height);
    if (item.Texture) {
      item.SphereMap = texture.MappingMode == TTextureMappingMode::tmmSphere;
      item.TexScale[0] = texture.TextureScale[0];
      item.TexScale[1] = texture.TextureScale[1];
      // A mirror picture scaled down so far that all the directions it reflects span a few texels (the
      // walls) changes too slowly across a face to be worth a texture read at every pixel: read at the
      // corners, it is blended across the face like the light.
      item.VertexTexture = item.SphereMap &&
                           std::abs(item.TexScale[0]) * float(picture.Width) <= kVertexTexels &&
                           std::abs(item.TexScale[1]) * float(picture.Height) <= kVertexTexels;
    }
  }
  item.Depth = -(view_ * absolute[3]).z;
  if (mesh == MeshLibrary::Plane && item.Texture && !item.SphereMap) {
    // A picture shown larger than it is (the level's background) is read from its full-size level alone: the
    // same colours as through its mipmaps (they are only consulted where it is shown smaller), without
    // working out a level at every pixel, which costs a software renderer a quarter of the read. Only when
    // the plane faces the camera squarely enough that every part of it is enlarged by at least the margin.
    glm::vec2 corner[4];
    float nearW = INFINITY, farW = 0;
    for (int c = 0; c < 4; ++c) {
      const glm::vec4 local((c == 1 || c == 2) ? 0.5f : -0.5f, c >= 2 ? 0.5f : -0.5f, 0, 1);
      const glm::vec4 clip = viewProjection_ * (absolute * glm::vec4(glm::vec3(local) * size, 1));
      nearW = std::min(nearW, clip.w);
      farW = std::max(farW, clip.w);
      corner[c] = glm::vec2(clip) / std::max(clip.w, 1e-6f) * 0.5f * glm::vec2(frameWidth_, frameHeight_);
    }
    const float across = std::min(glm::length(corner[1] - corner[0]), glm::length(corner[2] - corner[3]));
    const float down = std::min(glm::length(corner[3] - corner[0]), glm::length(corner[2] - corner[1]));
    item.BaseLevelOnly = nearW > 1e-3f && farW < 1.1f * nearW &&
                         across >= kEnlargedMargin * item.TexWidth * std::abs(item.TexScale[0]) &&
                         down >= kEnlargedMargin * item.TexHeight * std::abs(item.TexScale[1]);
  }
  item.Instance = uint32_t(instances_.size());
  items_.push_back(item);

  Instance inst;
  glm::mat4 model = absolute;
  model[0] *= size.x;
  model[1] *= size.y;
  model[2] *= size.z;
  if (upsideDown) {  // half a turn about X keeps the faces' winding, unlike a mirror
    model[1] = -model[1];
    model[2] = -model[2];
  }
  std::memcpy(inst.Model, glm::value_ptr(model), sizeof inst.Model);
  // Rotation with the inverse scale: turns the unit shape's normals into the scaled shape's.
  glm::mat3 normal(absolute);
  auto inverse = [](float s) { return std::abs(s) > 1e-6f ? 1.0f / s : 0.0f; };
  normal[0] *= inverse(size.x);
  normal[1] *= inverse(size.y);
  normal[2] *= inverse(size.z);
  if (upsideDown) {
    normal[1] = -normal[1];
    normal[2] = -normal[2];
  }
  std::memcpy(inst.Normal, glm::value_ptr(normal), sizeof inst.Normal);
  Put(inst.Diffuse, face.Diffuse);
  Put(inst.Ambient, face.Ambient);
  Put(inst.Emission, face.Emission);
  instances_.push_back(inst);
}

bool ScenePass::SameGroup(const Item& a, const Item& b) {
  return a.Mesh == b.Mesh && a.Texture == b.Texture && a.SphereMap == b.SphereMap &&
         a.BaseLevelOnly == b.BaseLevelOnly && a.TexScale[0] == b.TexScale[0] &&
         a.TexScale[1] == b.TexScale[1] && a.Cel == b.Cel;
}

void ScenePass::BindInstances(int mesh, size_t firstInstance) {
  const GpuMesh& m = meshes_.Mesh(mesh);
  glBindVertexArray(m.Vao);
  glBindBuffer(GL_ARRAY_BUFFER, instanceVbo_);
  if (vaoPrepared_.size() <= size_t(mesh)) vaoPrepared_.resize(mesh + 1, false);
  if (!vaoPrepared_[mesh]) {
    for (GLuint loc = kModelLoc; loc <= kEmissionLoc; ++loc) {
      glEnableVertexAttribArray(loc);
      glVertexAttribDivisor(loc, 1);
    }
    vaoPrepared_[mesh] = true;
  }
  const size_t base = firstInstance * sizeof(Instance);
  auto pointer = [&](GLuint loc, int count, size_t offset) {
    glVertexAttribPointer(loc, count, GL_FLOAT, GL_FALSE, sizeof(Instance),
                          reinterpret_cast<void*>(base + offset));
  };
  for (int col = 0; col < 4; ++col) pointer(kModelLoc + col, 4, offsetof(Instance, Model) + col * 16);
  for (int col = 0; col < 3; ++col) pointer(kNormalLoc + col, 3, offsetof(Instance, Normal) + col * 12);
  pointer(kDiffuseLoc, 4, offsetof(Instance, Diffuse));
  pointer(kAmbientLoc, 4, offsetof(Instance, Ambient));
  pointer(kEmissionLoc, 4, offsetof(Instance, Emission));
}

int ScenePass::Variant(const Item& item) {
  return (item.Texture ? kTexturedBit : 0) | (item.Cel ? kCelBit : 0) |
         (item.Texture && item.VertexTexture ? kVertexTextureBit : 0);
}

void ScenePass::SetMaterialUniforms(const Item& item) {
  const int variant = Variant(item);
  if (variant != currentVariant_) {
    lit_[variant].Use();
    currentVariant_ = variant;
  }
  const LitLocations& loc = litLoc_[variant];
  if (item.Texture) glBindTexture(GL_TEXTURE_2D, item.Texture);
  glBindSampler(0, item.BaseLevelOnly ? baseLevelSampler_ : 0);
  glUniform1i(loc.SphereMap, item.SphereMap ? 1 : 0);
  glUniform2f(loc.TexScale, item.TexScale[0], item.TexScale[1]);
  glUniform1i(loc.TwoSided, meshes_.Mesh(item.Mesh).Closed ? 0 : 1);
}

void ScenePass::SetFrameUniforms() {
  // Cel bands take the lights' mean colour; the game has one white light per scene.
  glm::vec3 celLight(1);
  if (!lightColours_.empty()) {
    celLight = glm::vec3(0);
    for (const glm::vec3& c : lightColours_) celLight += c;
    celLight /= float(lightColours_.size());
  }
  for (int variant = 0; variant < kVariants; ++variant) {
    if (!lit_[variant].Ok()) continue;
    const LitLocations& loc = litLoc_[variant];
    lit_[variant].Use();
    currentVariant_ = variant;
    glUniformMatrix4fv(loc.ViewProjection, 1, GL_FALSE, glm::value_ptr(viewProjection_));
    glUniformMatrix4fv(loc.View, 1, GL_FALSE, glm::value_ptr(view_));
    glUniform1i(loc.Texture, 0);
    glUniform1i(loc.LightCount, GLint(lightPositions_.size()));
    if (!lightPositions_.empty()) {
      glUniform3fv(loc.LightPos, GLsizei(lightPositions_.size()), &lightPositions_[0].x);
      glUniform3fv(loc.LightColour, GLsizei(lightColours_.size()), &lightColours_[0].x);
    }
    glUniform3f(loc.CelLight, celLight.x, celLight.y, celLight.z);
  }
}

// The pass a run of objects is timed as: what it is and how it is shaded.
void ScenePass::MarkRun(const char* what, const Item& item) {
  if (!timing_.On()) return;
  const char* shapes[] = {"boxes", "spheres", "planes", "cylinders"};
  std::string name = std::string(what) + " " + shapes[std::min(item.Mesh, int(MeshLibrary::FirstCylinder))];
  if (item.Cel) name += ", cel";
  if (item.Texture) name += item.SphereMap ? ", sphere-mapped" : ", textured";
  timing_.Mark(name);
}

void ScenePass::DrawRun(size_t first, size_t count) {
  const Item& item = items_[order_[first]];
  const GpuMesh& mesh = meshes_.Mesh(item.Mesh);
  if (mesh.Closed)
    glEnable(GL_CULL_FACE);
  else
    glDisable(GL_CULL_FACE);
  BindInstances(item.Mesh, first);
  glDrawElementsInstanced(GL_TRIANGLES, mesh.IndexCount, GL_UNSIGNED_INT, nullptr, GLsizei(count));
}

bool ScenePass::AddProjected(const float* model, glm::vec2& low, glm::vec2& high) const {
  const glm::mat4 m = glm::make_mat4(model);
  // Every unit mesh lies within -1..1 (cylinders have radius 1, the rest half sizes of 0.5).
  for (int corner = 0; corner < 8; ++corner) {
    const glm::vec4 local(corner & 1 ? 1 : -1, corner & 2 ? 1 : -1, corner & 4 ? 1 : -1, 1);
    const glm::vec4 clip = viewProjection_ * (m * local);
    if (!(clip.w > 1e-4f)) return false;
    low = glm::min(low, glm::vec2(clip) / clip.w);
    high = glm::max(high, glm::vec2(clip) / clip.w);
  }
  return true;
}

bool ScenePass::LiveBoxes(std::vector<std::array<glm::vec2, 2>>& boxes) const {
  boxes.clear();
  const glm::vec2 pixel = 2.0f / glm::vec2(std::max(frameWidth_, 1), std::max(frameHeight_, 1));
  for (size_t i = TierBegin(Live); i < order_.size(); ++i) {
    const Item& item = items_[order_[i]];
    glm::vec2 low(INFINITY), high(-INFINITY);
    if (!AddProjected(instances_[item.Instance].Model, low, high)) return false;
    // Outlines are pushed out in pixels.
    const glm::vec2 pad = (item.Cel && item.Cel->Outlines ? item.Cel->OutlineWidth : 0.0f) * pixel;
    low = glm::max(low - pad, glm::vec2(-1));
    high = glm::min(high + pad, glm::vec2(1));
    if (low.x < high.x && low.y < high.y) boxes.push_back({low, high});
  }
  return true;
}

bool ScenePass::ChangedBounds(Tier tier, const std::vector<unsigned char>& before, glm::vec2& low,
                              glm::vec2& high) const {
  low = glm::vec2(INFINITY);
  high = glm::vec2(-INFINITY);
  const std::vector<unsigned char>& now = tierKey_[tier];
  constexpr size_t n = sizeof(Look);
  if (before.size() % n != 0 || now.size() % n != 0) return false;
  auto record = [](const std::vector<unsigned char>& key, size_t i) {
    return std::string_view(reinterpret_cast<const char*>(key.data()) + i * n, n);
  };
  const size_t oldCount = before.size() / n, newCount = now.size() / n;
  std::unordered_set<std::string_view> inOld, inNew;
  for (size_t i = 0; i < oldCount; ++i)
    if (!inOld.insert(record(before, i)).second) return false;  // two alike cannot be told apart
  for (size_t i = 0; i < newCount; ++i)
    if (!inNew.insert(record(now, i)).second) return false;
  float outline = 0;
  auto add = [&](std::string_view bytes) {
    Look look;
    std::memcpy(&look, bytes.data(), n);
    if (look.Outlines) outline = std::max(outline, look.OutlineWidth);
    return AddProjected(look.Data.Model, low, high);
  };
  // The objects that stayed must keep their order: then only what left or joined is drawn differently.
  size_t i = 0, j = 0;
  while (i < oldCount || j < newCount) {
    if (i < oldCount && j < newCount && record(before, i) == record(now, j)) {
      ++i;
      ++j;
    } else if (i < oldCount && !inNew.count(record(before, i))) {
      if (!add(record(before, i++))) return false;
    } else if (j < newCount && !inOld.count(record(now, j))) {
      if (!add(record(now, j++))) return false;
    } else {
      return false;
    }
  }
  if (low.x > high.x) return true;
  const glm::vec2 pad = outline * 2.0f / glm::vec2(std::max(frameWidth_, 1), std::max(frameHeight_, 1));
  low = glm::max(low - pad, glm::vec2(-1));
  high = glm::min(high + pad, glm::vec2(1));
  return true;
}

void ScenePass::Uncovered(bool topFirst, std::vector<std::array<int, 4>>& rects) const {
  rects.clear();
  if (frameWidth_ <= 0 || frameHeight_ <= 0) return;
  // The outlines, in pixels (rows from the top), of the still shapes that fill a convex outline whole: boxes
  // and planes seen from any side. Only large ones: small ones cannot close the frame.
  struct Outline {
    glm::vec2 Corner[8];
    int Count = 0;
  };
  std::vector<Outline> outlines;
  const glm::vec2 size(frameWidth_, frameHeight_);
  for (size_t i = 0; i < TierBegin(Settled); ++i) {
    const Item& item = items_[order_[i]];
    const bool box = item.Mesh == MeshLibrary::Box, plane = item.Mesh == MeshLibrary::Plane;
    if (!box && !plane) continue;
    const glm::mat4 model = glm::make_mat4(instances_[item.Instance].Model);
    glm::vec2 pixels[8];
    const int corners = box ? 8 : 4;
    bool front = true;
    glm::vec2 low(INFINITY), high(-INFINITY);
    for (int c = 0; c < corners && front; ++c) {
      const glm::vec4 local(c & 1 ? 0.5f : -0.5f, c & 2 ? 0.5f : -0.5f, box ? (c & 4 ? 0.5f : -0.5f) : 0.0f,
                            1);
      const glm::vec4 clip = viewProjection_ * (model * local);
      front = clip.w > 1e-3f;
      const glm::vec2 ndc = glm::vec2(clip) / clip.w;
      pixels[c] = glm::vec2((ndc.x + 1) / 2, (1 - ndc.y) / 2) * size;
      low = glm::min(low, pixels[c]);
      high = glm::max(high, pixels[c]);
    }
    if (!front || (high.x - low.x) * (high.y - low.y) < 0.02f * size.x * size.y) continue;
    // The convex hull of the corners (gift wrapping; at most eight).
    Outline hull;
    int start = 0;
    for (int c = 1; c < corners; ++c)
      if (pixels[c].x < pixels[start].x || (pixels[c].x == pixels[start].x && pixels[c].y < pixels[start].y))
        start = c;
    int at = start;
    do {
      hull.Corner[hull.Count++] = pixels[at];
      int next = (at + 1) % corners;
      for (int c = 0; c < corners; ++c) {
        const glm::vec2 a = pixels[next] - pixels[at], b = pixels[c] - pixels[at];
        if (a.x * b.y - a.y * b.x < 0) next = c;
      }
      at = next;
    } while (at != start && hull.Count < 8);
    if (hull.Count >= 3) outlines.push_back(hull);
  }
  // Cells of the frame covered whole by one outline (all four corners inside a convex outline, with a margin
  // for the rasteriser's rounding); the rest bound the uncovered rectangle. Each corner remembers which
  // outlines hold it. A row of corners meets a convex outline in one stretch, found from the outline's edges;
  // only the corners next to its ends are tested one by one.
  if (outlines.size() > 32) outlines.resize(32);
  constexpr float kMargin = 1.5f;  // pixels from an edge that count as uncertain
  auto inside = [](const Outline& o, glm::vec2 p) {
    float sign = 0;
    for (int i = 0; i < o.Count; ++i) {
      const glm::vec2 a = o.Corner[(i + 1) % o.Count] - o.Corner[i], b = p - o.Corner[i];
      const float cross = a.x * b.y - a.y * b.x;
      if (std::abs(cross) <= kMargin * glm::length(a)) return false;
      if (sign == 0) sign = cross;
      if ((cross > 0) != (sign > 0)) return false;
    }
    return true;
  };
  // Each edge as a signed distance from it, positive inside: inside * (x * Across + y * Down + Offset).
  struct Edge {
    float Across, Down, Offset;
  };
  std::vector<std::array<Edge, 8>> edges(outlines.size());
  for (size_t o = 0; o < outlines.size(); ++o) {
    const Outline& hull = outlines[o];
    float area = 0;
    for (int i = 0; i < hull.Count; ++i) {
      const glm::vec2 p = hull.Corner[i], q = hull.Corner[(i + 1) % hull.Count];
      area += p.x * q.y - p.y * q.x;
    }
    const float side = area >= 0 ? 1.0f : -1.0f;
    for (int i = 0; i < hull.Count; ++i) {
      const glm::vec2 c = hull.Corner[i], a = hull.Corner[(i + 1) % hull.Count] - c;
      const float length = std::max(glm::length(a), 1e-6f);
      // cross(a, p - c) / |a| = a.x * (p.y - c.y) - a.y * (p.x - c.x), over |a|
      edges[o][size_t(i)] = {-side * a.y / length, side * a.x / length,
                             side * (a.y * c.x - a.x * c.y) / length};
    }
  }
  constexpr int kCell = 8;
  const int columns = (frameWidth_ + kCell - 1) / kCell, rows = (frameHeight_ + kCell - 1) / kCell;
  std::vector<uint32_t> holders(size_t(columns + 1) * size_t(rows + 1), 0);
  constexpr float kSure = 0.05f;  // pixels: beyond this the stretch's ends are trusted without a test
  for (int row = 0; row <= rows; ++row) {
    const float y = float(std::min(row * kCell, frameHeight_));
    uint32_t* line = &holders[size_t(row) * size_t(columns + 1)];
    for (size_t o = 0; o < outlines.size(); ++o) {
      float low = -INFINITY, high = INFINITY;
      for (int i = 0; i < outlines[o].Count && low <= high; ++i) {
        const Edge& e = edges[o][size_t(i)];
        const float rest = e.Down * y + e.Offset - kMargin;  // inside where e.Across * x + rest > 0
        if (e.Across > 0)
          low = std::max(low, -rest / e.Across);
        else if (e.Across < 0)
          high = std::min(high, -rest / e.Across);
        else if (rest <= 0)
          low = INFINITY;
      }
      if (!(low <= high) || high < 0 || low > float(frameWidth_)) continue;
      const int first = std::max(0, int(std::floor((std::max(low, 0.0f) - kSure) / kCell)));
      const int last =
          std::min(columns, int(std::ceil((std::min(high, float(frameWidth_)) + kSure) / kCell)));
      for (int column = first; column <= last; ++column) {
        const float x = float(std::min(column * kCell, frameWidth_));
        const bool sure = x > low + kSure && x < high - kSure;
        if (sure || (x >= low - kSure && x <= high + kSure && inside(outlines[o], glm::vec2(x, y))))
          line[column] |= 1u << o;
      }
    }
  }
  // Runs of uncovered cells row by row, merged downwards while a run keeps its extent: the free parts of a
  // frame are strips along its edges.
  struct Run {
    int X0, X1, Y0, Y1;  // in cells, ends excluded
  };
  std::vector<Run> done, open;
  auto at = [&](int r, int c) { return holders[size_t(r) * size_t(columns + 1) + size_t(c)]; };
  for (int row = 0; row < rows; ++row) {
    std::vector<Run> now;
    for (int column = 0; column < columns;) {
      if (at(row, column) & at(row, column + 1) & at(row + 1, column) & at(row + 1, column + 1)) {
        ++column;
        continue;
      }
      const int first = column;
      while (column < columns &&
             !(at(row, column) & at(row, column + 1) & at(row + 1, column) & at(row + 1, column + 1)))
        ++column;
      now.push_back({first, column, row, row + 1});
    }
    for (Run& r : now)
      for (auto it = open.begin(); it != open.end(); ++it)
        if (it->X0 == r.X0 && it->X1 == r.X1) {
          r.Y0 = it->Y0;
          open.erase(it);
          break;
        }
    done.insert(done.end(), open.begin(), open.end());
    open = std::move(now);
  }
  done.insert(done.end(), open.begin(), open.end());
  // Too many pieces cost more in draws than they save: then their bounding rectangle.
  if (done.size() > size_t(kMaxFree)) {
    Run all = done.front();
    for (const Run& r : done)
      all = {std::min(all.X0, r.X0), std::max(all.X1, r.X1), std::min(all.Y0, r.Y0), std::max(all.Y1, r.Y1)};
    done = {all};
  }
  for (const Run& r : done) {
    const int x0 = r.X0 * kCell, x1 = std::min(r.X1 * kCell, frameWidth_);
    const int y0 = r.Y0 * kCell, y1 = std::min(r.Y1 * kCell, frameHeight_);
    rects.push_back({x0, topFirst ? y0 : frameHeight_ - y1, x1 - x0, y1 - y0});
  }
}

ScenePass::Look ScenePass::LookOf(const Item& item) const {
  Look look;
  std::memset(&look, 0, sizeof look);
  look.Data = instances_[item.Instance];
  look.Mesh = item.Mesh;
  look.Texture = item.Texture;
  look.SphereMap = item.SphereMap ? 1 : 0;
  look.TexScale[0] = item.TexScale[0];
  look.TexScale[1] = item.TexScale[1];
  look.Cel = item.Cel;
  if (item.Cel) {
    look.Outlines = item.Cel->Outlines ? 1 : 0;
    Put(look.OutlineColour, item.Cel->OutlineColor);
    look.OutlineWidth = item.Cel->OutlineWidth;
  }
  return look;
}

void ScenePass::Classify(const bool (&promote)[2]) {
  ++frame_;
  for (Item& item : items_) {
    item.InTier = Live;
    if (item.Blend != TBlendingMode::bmOpaque) continue;
    const Look look = LookOf(item);
    History& h = history_[item.Object];
    if (h.SeenFrame == frame_) {
      // The same object twice in one frame cannot be told apart from a changing one.
      h.SameFrames = 0;
      h.Changed = true;
      h.InTier = Live;
      continue;
    }
    const bool seen = h.SeenFrame != 0;
    const bool same = seen && std::memcmp(&h.Last, &look, sizeof look) == 0;
    h.Changed = h.Changed || (seen && !same);
    h.SameFrames = same && h.SeenFrame + 1 == frame_ ? h.SameFrames + 1 : 0;
    h.Last = look;
    h.SeenFrame = frame_;
    const Tier wanted = h.SameFrames < kSteadyFrames ? Live : h.Changed ? Settled : Still;
    h.InTier = wanted == Live || h.InTier == wanted || promote[wanted] ? wanted : Live;
    item.InTier = h.InTier;
  }
  // Forget objects that were not drawn (deleted or hidden): their address may come back as another object.
  if (history_.size() > items_.size() * 2 + 64)
    for (auto it = history_.begin(); it != history_.end();)
      it = it->second.SeenFrame == frame_ ? std::next(it) : history_.erase(it);
}

void ScenePass::Prepare(const bool (&promote)[2]) {
  order_.clear();
  opaqueCount_ = 0;
  for (int tier = 0; tier < kTiers; ++tier) {
    tierEnd_[tier] = planesBegin_[tier] = 0;
    tierKey_[tier].clear();
  }
  if (items_.empty() || !Ok()) return;
  Classify(promote);

  // Opaque objects tier by tier, each tier grouped by shape and material; blended ones after them, far to
  // near. Ties keep the scene's order, so the same scene always draws the same way.
  order_.resize(items_.size());
  for (uint32_t i = 0; i < order_.size(); ++i) order_[i] = i;
  auto opaqueEnd = std::stable_partition(
      order_.begin(), order_.end(), [&](uint32_t i) { return items_[i].Blend == TBlendingMode::bmOpaque; });
  auto stillEnd =
      std::stable_partition(order_.begin(), opaqueEnd, [&](uint32_t i) { return items_[i].InTier == Still; });
  auto settledEnd =
      std::stable_partition(stillEnd, opaqueEnd, [&](uint32_t i) { return items_[i].InTier == Settled; });
  auto byGroup = [&](uint32_t a, uint32_t b) {
    const Item& x = items_[a];
    const Item& y = items_[b];
    // Planes (the level's background) last: what stands in front of them hides their pixels before shading.
    const bool xPlane = x.Mesh == MeshLibrary::Plane, yPlane = y.Mesh == MeshLibrary::Plane;
    if (xPlane != yPlane) return yPlane;
    if (x.Cel != y.Cel) return x.Cel < y.Cel;
    if (x.Mesh != y.Mesh) return x.Mesh < y.Mesh;
    if (x.Texture != y.Texture) return x.Texture < y.Texture;
    if (x.SphereMap != y.SphereMap) return x.SphereMap < y.SphereMap;
    if (x.TexScale[0] != y.TexScale[0]) return x.TexScale[0] < y.TexScale[0];
    if (x.TexScale[1] != y.TexScale[1]) return x.TexScale[1] < y.TexScale[1];
    // Where faces lie in one plane the first drawn wins: later objects first, so a connector shows on the
    // beam it was added to.
    return a > b;
  };
  std::stable_sort(order_.begin(), stillEnd, byGroup);
  std::stable_sort(stillEnd, settledEnd, byGroup);
  std::stable_sort(settledEnd, opaqueEnd, byGroup);
  std::stable_sort(opaqueEnd, order_.end(),
                   [&](uint32_t a, uint32_t b) { return items_[a].Depth > items_[b].Depth; });
  opaqueCount_ = size_t(opaqueEnd - order_.begin());
  tierEnd_[Still] = size_t(stillEnd - order_.begin());
  tierEnd_[Settled] = size_t(settledEnd - order_.begin());
  tierEnd_[Live] = opaqueCount_;
  for (int tier = 0; tier < kTiers; ++tier) {
    size_t i = TierBegin(Tier(tier));
    while (i < tierEnd_[tier] && items_[order_[i]].Mesh != MeshLibrary::Plane) ++i;
    planesBegin_[tier] = i;
  }

  sorted_.clear();
  for (uint32_t i : order_) sorted_.push_back(instances_[items_[i].Instance]);
  for (Tier tier : {Still, Settled})
    for (size_t i = TierBegin(tier); i < tierEnd_[tier]; ++i) {
      const Look look = LookOf(items_[order_[i]]);
      const auto* bytes = reinterpret_cast<const unsigned char*>(&look);
      tierKey_[tier].insert(tierKey_[tier].end(), bytes, bytes + sizeof look);
    }
  glBindBuffer(GL_ARRAY_BUFFER, instanceVbo_);
  const size_t bytes = sorted_.size() * sizeof(Instance);
  if (bytes > instanceCapacity_) instanceCapacity_ = std::max(bytes, instanceCapacity_ * 2);
  glBufferData(GL_ARRAY_BUFFER, instanceCapacity_, nullptr, GL_STREAM_DRAW);
  glBufferSubData(GL_ARRAY_BUFFER, 0, bytes, sorted_.data());
}

void ScenePass::AppendPlanesKey(Tier tier, std::vector<unsigned char>& key) const {
  const size_t skip = (planesBegin_[tier] - TierBegin(tier)) * sizeof(Look);
  if (tier == Live || skip > tierKey_[tier].size()) return;
  key.insert(key.end(), tierKey_[tier].begin() + std::ptrdiff_t(skip), tierKey_[tier].end());
}

void ScenePass::DrawOpaque(Tier tier, Part part) {
  const size_t begin = part == Part::Planes ? planesBegin_[tier] : TierBegin(tier);
  const size_t end = part == Part::AllButPlanes ? planesBegin_[tier] : tierEnd_[tier];
  if (begin >= end) return;

  glEnable(GL_DEPTH_TEST);
  glDepthFunc(GL_LESS);
  glDepthMask(GL_TRUE);
  glDisable(GL_BLEND);
  glActiveTexture(GL_TEXTURE0);

  SetFrameUniforms();

  glCullFace(GL_BACK);
  for (size_t first = begin; first < end;) {
    size_t last = first + 1;
    while (last < end && SameGroup(items_[order_[first]], items_[order_[last]])) ++last;
    SetMaterialUniforms(items_[order_[first]]);
    DrawRun(first, last - first);
    MarkRun(tier == Still ? "still" : tier == Settled ? "settled" : "live", items_[order_[first]]);
    first = last;
  }
  glBindSampler(0, 0);
  DrawOutlines(begin, end);
  glDisable(GL_CULL_FACE);
  glBindVertexArray(0);
}

void ScenePass::DrawOutlines(size_t begin, size_t end) {
  // Outlines of cel-shaded closed shapes: only the back faces of the pushed-out hull, so the ring shows
  // around the silhouette. Drawn after the shapes, so the hull's pixels behind them are never shaded.
  if (!outline_.Ok()) return;
  bool started = false;
  for (size_t first = begin; first < end;) {
    const Item& item = items_[order_[first]];
    size_t last = first + 1;
    while (last < end && items_[order_[last]].Cel == item.Cel && items_[order_[last]].Mesh == item.Mesh)
      ++last;
    if (item.Cel && item.Cel->Outlines && meshes_.Mesh(item.Mesh).Closed) {
      if (!started) {
        outline_.Use();
        currentVariant_ = -1;
        glUniformMatrix4fv(outlineLoc_.ViewProjection, 1, GL_FALSE, glm::value_ptr(viewProjection_));
        glUniform2f(outlineLoc_.Viewport, float(frameWidth_), float(frameHeight_));
        glCullFace(GL_FRONT);
        started = true;
      }
      const TColor& c = item.Cel->OutlineColor;
      glUniform4f(outlineLoc_.Colour, c.R, c.G, c.B, c.A);
      glUniform1f(outlineLoc_.Width, std::max(0.0f, item.Cel->OutlineWidth * 0.75f));
      glEnable(GL_CULL_FACE);
      BindInstances(item.Mesh, first);
      const GpuMesh& mesh = meshes_.Mesh(item.Mesh);
      glDrawElementsInstanced(GL_TRIANGLES, mesh.IndexCount, GL_UNSIGNED_INT, nullptr, GLsizei(last - first));
      MarkRun("outlines of", item);
    }
    first = last;
  }
  if (started) glCullFace(GL_BACK);
}

void ScenePass::DrawBlended() {
  // See-through and glowing objects over the solid scene, far to near.
  if (opaqueCount_ < order_.size()) {
    currentVariant_ = -1;
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LESS);
    glEnable(GL_BLEND);
    glDepthMask(GL_FALSE);
    glCullFace(GL_BACK);
    glActiveTexture(GL_TEXTURE0);
    for (size_t i = opaqueCount_; i < order_.size(); ++i) {
      const Item& item = items_[order_[i]];
      if (item.Blend == TBlendingMode::bmAdditive)
        glBlendFunc(GL_SRC_ALPHA, GL_ONE);
      else
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
      SetMaterialUniforms(item);
      DrawRun(i, 1);
      MarkRun("blended", item);
    }
    glDepthMask(GL_TRUE);
    glDisable(GL_BLEND);
    glBindSampler(0, 0);
  }
  glDisable(GL_CULL_FACE);
  glBindVertexArray(0);
}
