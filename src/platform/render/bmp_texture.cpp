/*
 * Decodes a BMP file with SDL, converts it to 32-bit RGBA and uploads it as one OpenGL texture
 * whose filtering and wrapping depend on its use. Each early return hands back the default result,
 * whose Id is 0, so callers test Id. A GL context must be current, and the new texture is left
 * bound to GL_TEXTURE_2D.
 */
#include "platform/render/bmp_texture.h"

#include <SDL.h>

#include "platform/os/game_paths.h"
#include "platform/os/picture_header.h"

BmpTexture LoadBmpTexture(const std::string& fileName, BmpTextureUse use) {
  BmpTexture result;
  if (!os::PictureFileFits(fileName)) return result;
  SDL_Surface* loaded = SDL_LoadBMP(os::GamePath(fileName).c_str());
  if (!loaded) return result;
  SDL_Surface* rgba = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_RGBA32, 0);
  SDL_FreeSurface(loaded);
  if (!rgba) return result;
  glGenTextures(1, &result.Id);
  glBindTexture(GL_TEXTURE_2D, result.Id);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
  // GL counts a row's length in pixels, SDL's pitch in bytes: a pitch of 400 becomes 100. This is
  // global state, so it returns to 0 after the upload, or later uploads would step through their
  // rows with this length.
  glPixelStorei(GL_UNPACK_ROW_LENGTH, rgba->pitch / 4);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, rgba->w, rgba->h, 0, GL_RGBA, GL_UNSIGNED_BYTE, rgba->pixels);
  glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
  if (use == BmpTextureUse::Scene) {
    glGenerateMipmap(GL_TEXTURE_2D);
    // One mip level per pixel: blending two levels doubles the texture work of a software renderer for a
    // difference nobody sees in these pictures.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
  } else {
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  }
  result.Width = rgba->w;
  result.Height = rgba->h;
  SDL_FreeSurface(rgba);
  return result;
}
