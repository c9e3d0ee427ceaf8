/*
 * Collects coloured vertices on the processor and sends them to the card in a single draw call.
 * Callers append to the vertex list, then Draw uploads it, draws it with the given matrix and
 * empties it for the next round. One Draw uses one primitive mode, so lines and triangles must be
 * gathered and drawn separately.
 */
#include "platform/render/world_colour_batch.h"

#include <algorithm>
#include <cstddef>
#include <glm/gtc/type_ptr.hpp>

namespace {

const char* kVertex = R"(#version 330 core
layout(location = 0) in vec3 aPos;
layout(location = 1) in vec4 aColour;
uniform mat4 uViewProjection;
out vec4 vColour;
void main() {
  vColour = aColour;
  gl_Position = uViewProjection * vec4(aPos, 1.0);
}
)";

const char* kFragment = R"(#version 330 core
in vec4 vColour;
out vec4 fragColour;
void main() { fragColour = vColour; }
)";

}  // namespace

WorldColourBatch::WorldColourBatch() {
  program_.Build(kVertex, kFragment);
  viewProjectionLoc_ = program_.Uniform("uViewProjection");
  glGenVertexArrays(1, &vao_);
  glGenBuffers(1, &vbo_);
  glBindVertexArray(vao_);
  glBindBuffer(GL_ARRAY_BUFFER, vbo_);
  glEnableVertexAttribArray(0);
  // The vertex array remembers the buffer bound at this moment, so the buffer has to be bound
  // first. A vertex is 28 bytes, with the colour starting at byte 12.
  glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(Vertex),
                        reinterpret_cast<void*>(offsetof(Vertex, X)));
  glEnableVertexAttribArray(1);
  glVertexAttribPointer(1, 4, GL_FLOAT, GL_FALSE, sizeof(Vertex),
                        reinterpret_cast<void*>(offsetof(Vertex, R)));
  glBindVertexArray(0);
  vertices_.reserve(4096);
}

WorldColourBatch::~WorldColourBatch() {
  if (vbo_) glDeleteBuffers(1, &vbo_);
  if (vao_) glDeleteVertexArrays(1, &vao_);
}

void WorldColourBatch::Draw(GLenum mode, const glm::mat4& viewProjection) {
  if (vertices_.empty() || !program_.Ok()) {
    // The list is emptied even when the program failed to build, or it would grow with each round.
    vertices_.clear();
    return;
  }
  program_.Use();
  glUniformMatrix4fv(viewProjectionLoc_, 1, GL_FALSE, glm::value_ptr(viewProjection));
  glBindVertexArray(vao_);
  glBindBuffer(GL_ARRAY_BUFFER, vbo_);
  const size_t bytes = vertices_.size() * sizeof(Vertex);
  // Growth at least doubles: from 2800 bytes (100 vertices), a need for 3080 gives 5600.
  if (bytes > capacity_) capacity_ = std::max(bytes, capacity_ * 2);
  // Asking for new storage first lets the driver avoid waiting for an earlier draw that still
  // reads the old contents.
  glBufferData(GL_ARRAY_BUFFER, capacity_, nullptr, GL_STREAM_DRAW);
  glBufferSubData(GL_ARRAY_BUFFER, 0, bytes, vertices_.data());
  glDrawArrays(mode, 0, GLsizei(vertices_.size()));
  glBindVertexArray(0);
  vertices_.clear();
}
