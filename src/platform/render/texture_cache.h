#pragma once
// Pictures on the graphics card: BMP files loaded once per file name and revision (a material whose picture
// is replaced bumps its revision), the glyph atlases of the bitmap fonts, and a plain white texture for
// untextured drawing. A picture that cannot be read is remembered as missing: the object is drawn without it.
#include <epoxy/gl.h>

#include <map>
#include <string>

class TGLBitmapFont;
struct TGLTexture;

struct GpuTexture {
  GLuint Id = 0;  // 0: none (missing file)
  int Width = 0, Height = 0;
};

class TextureCache {
 public:
  TextureCache();
  TextureCache(const TextureCache&) = delete;
  TextureCache& operator=(const TextureCache&) = delete;
  ~TextureCache();

  // The texture of a material, or an empty one when it has no picture, is disabled or the file is unreadable.
  const GpuTexture& ForMaterial(const TGLTexture& texture);
  // The picture named by file (game-style path); empty when unreadable.
  const GpuTexture& ForFile(const std::string& fileName, unsigned revision);
  // The glyph atlas of a font (coverage as alpha, colour white); empty when the font holds no atlas.
  const GpuTexture& ForFont(const TGLBitmapFont& font);
  GLuint White() const { return white_; }
  // Grows whenever a picture is (re)loaded: a texture name can come back with other pixels behind it, so
  // whoever keeps drawings made with these textures compares this instead of names.
  unsigned Generation() const { return generation_; }

 private:
  struct FileEntry {
    unsigned Revision = 0;
    GpuTexture Texture;
  };
  struct FontEntry {
    const void* Atlas = nullptr;
    int Width = 0, Height = 0;
    GpuTexture Texture;
  };
  std::map<std::string, FileEntry> files_;
  std::map<const TGLBitmapFont*, FontEntry> fonts_;
  GpuTexture none_;
  GLuint white_ = 0;
  unsigned generation_ = 0;
};
