#pragma once
// Pictures on the graphics card: BMP files loaded once per file name and revision (a material whose picture
// is replaced bumps its revision), the glyph atlases of the bitmap fonts, and a plain white texture for
// untextured drawing. A picture that cannot be read is remembered as missing: the object is drawn without it.
// A large picture not asked for in a while (the help and credits screens, some 7 MB each with their mipmaps)
// is let go, and read again if it is shown again.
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
  // Called once a frame, after it is drawn: every picture the frame shows was asked for while it was made.
  void EndFrame();
  // How many large pictures are on the card.
  int LargeHeld() const;
  // Frames a large picture stays on the card without being asked for (about four seconds at 60 frames per
  // second), and what counts as large: a picture of a quarter of a megapixel or more.
  static constexpr unsigned long kIdleFrames = 240;
  static constexpr long kLargeTexels = 512 * 512;

 private:
  struct FileEntry {
    unsigned Revision = 0;
    GpuTexture Texture;
    unsigned long LastAsked = 0;  // the frame that last asked for it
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
  unsigned long frame_ = 0;
};
