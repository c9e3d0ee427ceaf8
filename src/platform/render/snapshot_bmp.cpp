/*
 * Checks that a snapshot holds enough pixels, wraps them in an SDL surface without copying, and
 * writes that as a BMP file, turning each failure into an EInOutError.
 */
#include "platform/render/snapshot_bmp.h"

#include <SDL.h>

#include "platform/os/errors.h"
#include "platform/os/game_paths.h"

void SaveSnapshotBmp(const TSnapshot& snapshot, const std::string& path) {
  // Four bytes a pixel are needed; widening to size_t first keeps the product from overflowing
  // int.
  if (snapshot.Width <= 0 || snapshot.Height <= 0 ||
      snapshot.Pixels.size() < size_t(snapshot.Width) * snapshot.Height * 4)
    throw EInOutError("Cannot create file '" + path + "': there is no picture to save");
  // SDL only reads the pixels; the surface merely describes them.
  SDL_Surface* surface =
      SDL_CreateRGBSurfaceWithFormatFrom(const_cast<uint8_t*>(snapshot.Pixels.data()), snapshot.Width,
                                         snapshot.Height, 32, snapshot.Width * 4, SDL_PIXELFORMAT_BGRA32);
  if (!surface) throw EInOutError("Cannot create file '" + path + "': " + SDL_GetError());
  // The result is kept so that the surface is freed before anything is thrown.
  int result = SDL_SaveBMP(surface, os::GamePath(path).c_str());
  SDL_FreeSurface(surface);
  if (result != 0) throw EInOutError("Cannot create file '" + path + "': " + SDL_GetError());
}
