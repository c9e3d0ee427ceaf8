/*
 * Gathers 2D triangles in memory and sends them to the card in batches that share one texture and
 * one blend mode. Between Begin and End, a change of texture or blending flushes what is waiting,
 * which keeps the drawing order. While recording, Flush stores the batch as a run instead of
 * drawing it; StopRecording works out the box of each run, and Replay later uploads the whole
 * recording and draws its runs in order. Replay relies on the program, frame size and vertex array
 * that Begin sets.
 */
#include "platform/render/sprite_batch.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

namespace {

// Pixels become clip coordinates with Y turned over: in a frame 800 wide, x = 200 gives -0.5, and
// y = 0 gives 1, the top edge.
const char* kVertex = R"(#version 330 core
layout(location = 0) in vec2 aPos;
layout(location = 1) in vec2 aUV;
layout(location = 2) in vec4 aColour;
uniform vec2 uFrameSize;
out vec2 vUV;
out vec4 vColour;
void main() {
  vec2 ndc = vec2(aPos.x / uFrameSize.x * 2.0 - 1.0, 1.0 - aPos.y / uFrameSize.y * 2.0);
  gl_Position = vec4(ndc, 0.0, 1.0);
  vUV = aUV;
  vColour = aColour;
}
)";

const char* kFragment = R"(#version 330 core
in vec2 vUV;
in vec4 vColour;
uniform sampler2D uTexture;
out vec4 fragColour;
void main() { fragColour = texture(uTexture, vUV) * vColour; }
)";

// Clamps and then rounds to nearest: 0.5 gives 128, and 1.0 gives 255 without wrapping.
uint8_t Byte(float v) {
  return uint8_t(std::clamp(v, 0.0f, 1.0f) * 255.0f + 0.5f);
}

}  // namespace

SpriteBatch::SpriteBatch() {
  program_.Build(kVertex, kFragment);
  frameSizeLoc_ = program_.Uniform("uFrameSize");
  glGenVertexArrays(1, &vao_);
  glGenBuffers(1, &vbo_);
  // The vertex array keeps the layout and the buffer's name. Upload replaces only the storage
  // behind that name, so the layout is set once.
  glBindVertexArray(vao_);
  glBindBuffer(GL_ARRAY_BUFFER, vbo_);
  glEnableVertexAttribArray(0);
  glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, sizeof(Vertex),
                        reinterpret_cast<void*>(offsetof(Vertex, X)));
  glEnableVertexAttribArray(1);
  glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, sizeof(Vertex),
                        reinterpret_cast<void*>(offsetof(Vertex, U)));
  glEnableVertexAttribArray(2);
  // GL_TRUE scales the bytes 0..255 to 0..1 for the shader.
  glVertexAttribPointer(2, 4, GL_UNSIGNED_BYTE, GL_TRUE, sizeof(Vertex),
                        reinterpret_cast<void*>(offsetof(Vertex, R)));
  glBindVertexArray(0);
  vertices_.reserve(4096);
}

SpriteBatch::~SpriteBatch() {
  if (vbo_) glDeleteBuffers(1, &vbo_);
  if (vao_) glDeleteVertexArrays(1, &vao_);
}

void SpriteBatch::Begin(int frameWidth, int frameHeight, GLuint white) {
  white_ = white;
  texture_ = white;
  additive_ = false;
  vertices_.clear();
  glDisable(GL_DEPTH_TEST);
  glDepthMask(GL_FALSE);
  glDisable(GL_CULL_FACE);
  glEnable(GL_BLEND);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  program_.Use();
  glUniform2f(frameSizeLoc_, float(frameWidth), float(frameHeight));
  glUniform1i(program_.Uniform("uTexture"), 0);
  glActiveTexture(GL_TEXTURE0);
  glBindTexture(GL_TEXTURE_2D, texture_);
  glBindVertexArray(vao_);
}

void SpriteBatch::End() {
  // Must come before the vertex array is unbound, since the last batch still draws through it. The
  // depth test and culling are left off.
  Flush();
  glBindVertexArray(0);
  glDisable(GL_BLEND);
  glDepthMask(GL_TRUE);
}

void SpriteBatch::SetTexture(GLuint texture) {
  // Replaced before the comparison, so that 0 and the white texture share a batch.
  if (texture == 0) texture = white_;
  if (texture == texture_) return;
  // The waiting vertices belong to the old texture and must go out before it changes.
  Flush();
  texture_ = texture;
}

void SpriteBatch::SetAdditive(bool additive) {
  if (additive == additive_) return;
  Flush();
  additive_ = additive;
}

SpriteBatch::Vertex SpriteBatch::MakeVertex(float x, float y, float u, float v, TColor c) {
  return Vertex{x, y, u, v, Byte(c.R), Byte(c.G), Byte(c.B), Byte(c.A)};
}

void SpriteBatch::Quad(float x0, float y0, float x1, float y1, float u0, float v0, float u1, float v1,
                       TColor colour) {
  Vertex a = MakeVertex(x0, y0, u0, v0, colour);
  Vertex b = MakeVertex(x1, y0, u1, v0, colour);
  Vertex c = MakeVertex(x1, y1, u1, v1, colour);
  Vertex d = MakeVertex(x0, y1, u0, v1, colour);
  // Two triangles share the diagonal from top left to bottom right, six vertices in all.
  vertices_.insert(vertices_.end(), {a, b, c, a, c, d});
}

void SpriteBatch::Triangle(const Vertex& a, const Vertex& b, const Vertex& c) {
  vertices_.insert(vertices_.end(), {a, b, c});
}

void SpriteBatch::Flush() {
  if (vertices_.empty()) return;
  if (recording_) {
    // First is the offset into recorded_: after a run of 6 vertices the next one starts at 6. A
    // run holds the texture's name only, so the texture must still exist when it is replayed.
    runs_.push_back({texture_, additive_ ? 1u : 0u, uint32_t(recorded_.size()), uint32_t(vertices_.size())});
    recorded_.insert(recorded_.end(), vertices_.begin(), vertices_.end());
    vertices_.clear();
    return;
  }
  Upload(vertices_);
  DrawRun(texture_, additive_, 0, vertices_.size());
  vertices_.clear();
}

void SpriteBatch::Upload(const std::vector<Vertex>& vertices) {
  glBindBuffer(GL_ARRAY_BUFFER, vbo_);
  const size_t bytes = vertices.size() * sizeof(Vertex);
  // Grows at least twofold and never shrinks: with 1200 bytes held and 1320 needed, it becomes
  // 2400.
  if (bytes > vboCapacity_) vboCapacity_ = std::max(bytes, vboCapacity_ * 2);
  // Fresh storage each time, so the driver need not wait for the previous draw to finish with it.
  glBufferData(GL_ARRAY_BUFFER, vboCapacity_, nullptr, GL_STREAM_DRAW);
  glBufferSubData(GL_ARRAY_BUFFER, 0, bytes, vertices.data());
}

void SpriteBatch::DrawRun(GLuint texture, bool additive, size_t first, size_t count) {
  glBindTexture(GL_TEXTURE_2D, texture);
  if (additive)
    glBlendFunc(GL_SRC_ALPHA, GL_ONE);
  else
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  glDrawArrays(GL_TRIANGLES, GLint(first), GLsizei(count));
}

void SpriteBatch::StartRecording(GLuint white) {
  white_ = white;
  texture_ = white;
  additive_ = false;
  vertices_.clear();
  recorded_.clear();
  runs_.clear();
  recording_ = true;
}

void SpriteBatch::StopRecording() {
  // Flushed while recording_ is still set, so the last batch joins the recording instead of being
  // drawn.
  Flush();
  recording_ = false;
  runBounds_.clear();
  for (const Run& run : runs_) {
    // The box starts inside out, so the first vertex sets all four sides.
    std::array<float, 4> b = {INFINITY, INFINITY, -INFINITY, -INFINITY};
    for (size_t i = run.First; i < size_t(run.First) + run.Count && i < recorded_.size(); ++i) {
      b[0] = std::min(b[0], recorded_[i].X);
      b[1] = std::min(b[1], recorded_[i].Y);
      b[2] = std::max(b[2], recorded_[i].X);
      b[3] = std::max(b[3], recorded_[i].Y);
    }
    runBounds_.push_back(b);
  }
}

void SpriteBatch::Replay(const float* within) {
  // Vertices already waiting are drawn first: they belong beneath the recording, and the upload
  // below replaces the buffer's contents.
  Flush();
  if (recorded_.empty()) return;
  Upload(recorded_);
  for (size_t i = 0; i < runs_.size(); ++i) {
    const Run& run = runs_[i];
    // A run that only touches the box is still drawn: for a box from x = 100, a run ending at 100
    // is kept and one ending at 99 is skipped.
    if (within && i < runBounds_.size()) {
      const std::array<float, 4>& b = runBounds_[i];
      // NaN bounds (a run of no vertices, or of odd ones) are drawn rather than judged.
      if (b[2] < within[0] || b[0] > within[2] || b[3] < within[1] || b[1] > within[3]) continue;
    }
    DrawRun(run.Texture, run.Additive != 0, run.First, run.Count);
  }
}
