#include "platform/render/frame_origin.h"

bool TopFirstFramesSupported() {
  static const bool supported = epoxy_gl_version() >= 45 || epoxy_has_gl_extension("GL_ARB_clip_control");
  return supported;
}

void SetTopFirstDrawing(bool topFirst) {
  if (!TopFirstFramesSupported()) return;
  glClipControl(topFirst ? GL_UPPER_LEFT : GL_LOWER_LEFT, GL_NEGATIVE_ONE_TO_ONE);
}

GLuint MakeWindowOrderColour(int width, int height) {
  while (glGetError() != GL_NO_ERROR) {
  }
  GLuint texture = 0;
  glGenTextures(1, &texture);
  glBindTexture(GL_TEXTURE_2D, texture);
  // One level only, said before the storage is made: else the driver reserves room for a mipmap chain.
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
  // The unsized format with BGRA bytes is what makes the driver pick the window's own layout; a sized
  // GL_RGBA8 gets red first, and a copy into the window converts every pixel.
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, width, height, 0, GL_BGRA, GL_UNSIGNED_BYTE, nullptr);
  glBindTexture(GL_TEXTURE_2D, 0);
  if (glGetError() != GL_NO_ERROR) {
    glDeleteTextures(1, &texture);
    return 0;
  }
  return texture;
}

void CopyFrame(int width, int height, bool fromTopFirst, bool toTopFirst, GLbitfield mask) {
  const bool flip = fromTopFirst != toTopFirst;
  glBlitFramebuffer(0, flip ? height : 0, width, flip ? 0 : height, 0, 0, width, height, mask, GL_NEAREST);
}
