#pragma once
// Coloured lines and triangles in scene coordinates, for the building grid and the lightning bolts.
// Vertices are gathered and drawn in one go with the camera's matrices.
#include <epoxy/gl.h>

#include <glm/glm.hpp>
#include <vector>

#include "platform/render/gl_program.h"
#include "platform/scene/scene_types.h"

class WorldColourBatch {
 public:
  struct Vertex {
    float X, Y, Z;
    float R, G, B, A;
  };
  WorldColourBatch();
  WorldColourBatch(const WorldColourBatch&) = delete;
  WorldColourBatch& operator=(const WorldColourBatch&) = delete;
  ~WorldColourBatch();

  bool Ok() const { return program_.Ok(); }
  std::vector<Vertex>& Vertices() { return vertices_; }
  static Vertex MakeVertex(glm::vec3 p, TColor c) { return {p.x, p.y, p.z, c.R, c.G, c.B, c.A}; }
  // Draws the gathered vertices as lines or triangles and empties the list. Blending and depth state are the
  // caller's.
  void Draw(GLenum mode, const glm::mat4& viewProjection);

 private:
  GlProgram program_;
  GLint viewProjectionLoc_ = -1;
  GLuint vao_ = 0, vbo_ = 0;
  size_t capacity_ = 0;
  std::vector<Vertex> vertices_;
};
