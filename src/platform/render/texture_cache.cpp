/*
 * Hands out textures on demand and owns them until they are replaced, dropped or the cache is
 * destroyed. Requests for materials go through the file lookup, which loads on a first request or
 * a changed revision and stamps the entry with the current frame. EndFrame advances that frame
 * count and uses the stamps to find large pictures that have gone idle. Font atlases are kept
 * apart, by font object, and are not subject to that sweep. Construction, lookups and destruction
 * make OpenGL calls, so they need the context current.
 */
#include "platform/render/texture_cache.h"

#include "platform/render/bmp_texture.h"
#include "platform/scene/bitmap_font.h"
#include "platform/scene/material.h"

namespace {

GpuTexture LoadBmp(const std::string& fileName) {
  const BmpTexture loaded = LoadBmpTexture(fileName, BmpTextureUse::Scene);
  GpuTexture result;
  result.Id = loaded.Id;
  result.Width = loaded.Width;
  result.Height = loaded.Height;
  return result;
}

void Delete(GpuTexture& texture) {
  if (texture.Id) glDeleteTextures(1, &texture.Id);
  // Resetting the entry makes a second call harmless and leaves no stale name behind.
  texture = GpuTexture{};
}

}  // namespace

TextureCache::TextureCache() {
  const uint8_t white[4] = {255, 255, 255, 255};
  glGenTextures(1, &white_);
  glBindTexture(GL_TEXTURE_2D, white_);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, white);
  // The default minifying filter expects mipmaps; with only one level the texture would be
  // incomplete and would not sample as white.
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
}

TextureCache::~TextureCache() {
  for (auto& [name, entry] : files_) Delete(entry.Texture);
  for (auto& [font, entry] : fonts_) Delete(entry.Texture);
  if (white_) glDeleteTextures(1, &white_);
}

const GpuTexture& TextureCache::ForMaterial(const TGLTexture& texture) {
  if (texture.Disabled || texture.ImageFileName.empty()) return none_;
  return ForFile(texture.ImageFileName, texture.Revision);
}

const GpuTexture& TextureCache::ForFile(const std::string& fileName, unsigned revision) {
  if (fileName.empty()) return none_;
  auto [it, fresh] = files_.try_emplace(fileName);
  FileEntry& entry = it->second;
  entry.LastAsked = frame_;
  // A new entry starts with revision 0, which may equal the one asked for, so fresh is what forces
  // its first load. A failed load is kept like any other and tried again only when the revision
  // changes.
  if (!fresh && entry.Revision == revision) return entry.Texture;
  Delete(entry.Texture);
  ++generation_;
  entry.Revision = revision;
  entry.Texture = LoadBmp(fileName);
  return entry.Texture;
}

namespace {

bool Large(const GpuTexture& texture) {
  // A size of 1024 x 256 is exactly 262144 texels and counts as large; a missing picture has no Id
  // and never does.
  return texture.Id && long(texture.Width) * texture.Height >= TextureCache::kLargeTexels;
}

}  // namespace

int TextureCache::LargeHeld() const {
  int held = 0;
  for (const auto& [name, entry] : files_) held += Large(entry.Texture) ? 1 : 0;
  return held;
}

void TextureCache::EndFrame() {
  ++frame_;
  // Sweeping only every 64th frame means a picture goes 241 to 304 frames after it was last asked
  // for. One last asked for at frame 20 is 236 frames old at 256 and stays, then 300 old at 320
  // and goes.
  if (frame_ % 64 != 0) return;
  for (auto it = files_.begin(); it != files_.end();) {
    // Only pictures that were read: a missing one stays remembered, so its file is not tried every frame.
    if (Large(it->second.Texture) && frame_ - it->second.LastAsked > kIdleFrames) {
      Delete(it->second.Texture);
      it = files_.erase(it);
    } else {
      ++it;
    }
  }
}

const GpuTexture& TextureCache::ForFont(const TGLBitmapFont& font) {
  const BitmapFontFile& data = font.Data;
  // The size check keeps the upload below from reading past the end of the atlas bytes.
  const bool valid = data.AtlasWidth > 0 && data.AtlasHeight > 0 &&
                     data.Atlas.size() >= size_t(data.AtlasWidth) * data.AtlasHeight;
  FontEntry& entry = fonts_[&font];
  if (!valid) {
    Delete(entry.Texture);
    entry = FontEntry{};
    return none_;
  }
  if (entry.Texture.Id && entry.Atlas == data.Atlas.data() && entry.Width == data.AtlasWidth &&
      entry.Height == data.AtlasHeight)
    return entry.Texture;
  Delete(entry.Texture);
  GLuint id = 0;
  glGenTextures(1, &id);
  glBindTexture(GL_TEXTURE_2D, id);
  // Rows are packed one byte per texel. With the default alignment of 4, a 250-wide atlas would be
  // read as 252 bytes a row, skewing the glyphs, so the default is put back after the upload.
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_R8, data.AtlasWidth, data.AtlasHeight, 0, GL_RED, GL_UNSIGNED_BYTE,
               data.Atlas.data());
  glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
  // Coverage becomes alpha of a white glyph, so text takes its colour from the vertex colour.
  const GLint swizzle[4] = {GL_ONE, GL_ONE, GL_ONE, GL_RED};
  glTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_SWIZZLE_RGBA, swizzle);
  // Linear filtering keeps scaled menu text smooth; at 1:1 with whole-pixel placement it is exact.
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  // Without clamping, linear filtering at the atlas border would blend in texels from the opposite
  // side.
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  entry.Atlas = data.Atlas.data();
  entry.Width = data.AtlasWidth;
  entry.Height = data.AtlasHeight;
  entry.Texture = GpuTexture{id, data.AtlasWidth, data.AtlasHeight};
  return entry.Texture;
}
