#pragma once
// 2D drawing over the frame in pixels (origin top left): textured and coloured quads and triangles, gathered
// per texture and sent to the card in as few draws as possible. HUD, GUI, menu, text and the pointer use it.
#include <epoxy/gl.h>

#include <array>
#include <cstdint>
#include <vector>

#include "platform/render/gl_program.h"
#include "platform/scene/scene_types.h"

class SpriteBatch {
 public:
  struct Vertex {
    float X, Y, U, V;
    uint8_t R, G, B, A;
  };

  SpriteBatch();
  SpriteBatch(const SpriteBatch&) = delete;
  SpriteBatch& operator=(const SpriteBatch&) = delete;
  ~SpriteBatch();

  bool Ok() const { return program_.Ok(); }
  // Starts 2D drawing over a frame of this size; blending on, depth off. white is the texture of plain
  // colour.
  void Begin(int frameWidth, int frameHeight, GLuint white);
  void End();

  // Later calls draw over earlier ones. A texture of 0 means plain colour.
  void SetTexture(GLuint texture);
  void SetAdditive(bool additive);
  void Quad(float x0, float y0, float x1, float y1, float u0, float v0, float u1, float v1, TColor colour);
  void Rect(float x0, float y0, float x1, float y1, TColor colour) {
    Quad(x0, y0, x1, y1, 0, 0, 1, 1, colour);
  }
  // One triangle with its own colour per corner (untextured drawing uses u = v = 0).
  void Triangle(const Vertex& a, const Vertex& b, const Vertex& c);
  static Vertex MakeVertex(float x, float y, float u, float v, TColor colour);
  void Flush();

  // While recording, what would be drawn is kept instead, so that it can be drawn later any number of times
  // (into a kept picture once, and again inside a scissor rectangle).
  struct Run {
    GLuint Texture;
    uint32_t Additive;  // a whole word, so runs compare byte for byte
    uint32_t First, Count;
  };
  void StartRecording(GLuint white);  // in place of Begin: sets no drawing state
  void StopRecording();
  const std::vector<Vertex>& RecordedVertices() const { return recorded_; }
  const std::vector<Run>& RecordedRuns() const { return runs_; }
  // Draws what was recorded last (between Begin and End). With `within` (left, top, right, bottom in pixels),
  // only the runs that reach into that box: the others would leave it as it is.
  void Replay(const float* within = nullptr);

 private:
  void Upload(const std::vector<Vertex>& vertices);
  void DrawRun(GLuint texture, bool additive, size_t first, size_t count);
  GlProgram program_;
  GLint frameSizeLoc_ = -1;
  GLuint vao_ = 0, vbo_ = 0;
  size_t vboCapacity_ = 0;
  std::vector<Vertex> vertices_;
  GLuint texture_ = 0, white_ = 0;
  bool additive_ = false;
  bool recording_ = false;
  std::vector<Vertex> recorded_;
  std::vector<Run> runs_;
  std::vector<std::array<float, 4>> runBounds_;  // of each recorded run: left, top, right, bottom
};
