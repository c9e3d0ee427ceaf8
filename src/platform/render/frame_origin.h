#pragma once
// Off-screen frames kept top row first, the order a window system keeps a window's pixels in. Copying such a
// frame into the window needs no flip, and a software renderer (Mesa's llvmpipe) then does it as a plain
// memory copy, about 0.15 ms for 1024 x 768, where a flipped copy is a shaded draw of 2.5 to 3 ms: that was
// most of what a frame drawn from the kept still picture cost. Drawing into such a frame turns the clip-space
// origin upside down (glClipControl), the way the driver itself draws into a window, so every pixel comes
// out as it would there.
#include <epoxy/gl.h>

// True when the driver can draw top row first (OpenGL 4.5 or GL_ARB_clip_control).
bool TopFirstFramesSupported();
// The row order of what is drawn next: true while the bound frame keeps its top row first.
void SetTopFirstDrawing(bool topFirst);
// A colour buffer in the window's own byte order (blue, green, red, alpha), as a texture with the frame's
// size; 0 when the driver refuses it.
GLuint MakeWindowOrderColour(int width, int height);
// Copies the whole width x height frame bound for reading into the one bound for drawing, flipping it when
// their row orders differ.
void CopyFrame(int width, int height, bool fromTopFirst, bool toTopFirst, GLbitfield mask);
