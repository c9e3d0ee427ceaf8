#pragma once
// Replays what the game drew on a TGLCanvas over the finished frame: ellipses and lines in the pen's colour,
// alpha and width, with edges smoothed over one pixel.
class SpriteBatch;
class TGLCanvas;

void DrawCanvasStrokes(SpriteBatch& batch, const TGLCanvas& canvas);
