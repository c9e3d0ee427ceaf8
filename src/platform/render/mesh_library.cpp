/*
 * Generates vertex and index lists for unit shapes and stores them on the graphics card. The
 * constructor uploads the fixed shapes, while Cylinder builds a mesh at the first request for a
 * ratio and remembers its id. The builders share one winding, counter-clockwise from outside, and
 * Upload turns their lists into a vertex array whose index in meshes_ is the id. A GL context must
 * be current for construction, for new cylinders and for destruction.
 */
#include "platform/render/mesh_library.h"

#include <cmath>
#include <cstddef>
#include <glm/glm.hpp>

namespace {

constexpr float kPi = 3.14159265358979f;
constexpr int kCylinderSlices = 24;
constexpr int kSphereSlices = 24, kSphereStacks = 16;

void Set3(float* dst, glm::vec3 v) {
  dst[0] = v.x;
  dst[1] = v.y;
  dst[2] = v.z;
}

}  // namespace

// The upload order must match MeshId: box 0, sphere 1, plane 2. The lists are emptied between
// shapes because the builders append their vertices.
MeshLibrary::MeshLibrary() {
  std::vector<Vertex> v;
  std::vector<GLuint> idx;
  BuildBox(v, idx);
  Upload(v, idx, true);
  v.clear();
  idx.clear();
  BuildSphere(v, idx);
  Upload(v, idx, true);
  v.clear();
  idx.clear();
  BuildPlane(v, idx);
  Upload(v, idx, false);
}

MeshLibrary::~MeshLibrary() {
  for (GpuMesh& m : meshes_) {
    glDeleteVertexArrays(1, &m.Vao);
    glDeleteBuffers(1, &m.Vbo);
    glDeleteBuffers(1, &m.Ebo);
  }
}

// The ratio is matched exactly, so nearly equal ratios get separate meshes. A new mesh may move
// meshes_ in memory, which invalidates references obtained from Mesh.
int MeshLibrary::Cylinder(float topRatio) {
  auto it = cylinders_.find(topRatio);
  if (it != cylinders_.end()) return it->second;
  std::vector<Vertex> v;
  std::vector<GLuint> idx;
  BuildCylinder(topRatio, v, idx);
  int id = Upload(v, idx, true);
  cylinders_.emplace(topRatio, id);
  return id;
}

int MeshLibrary::Upload(const std::vector<Vertex>& vertices, const std::vector<GLuint>& indices,
                        bool closed) {
  GpuMesh m;
  m.Closed = closed;
  m.IndexCount = GLsizei(indices.size());
  glGenVertexArrays(1, &m.Vao);
  glGenBuffers(1, &m.Vbo);
  glGenBuffers(1, &m.Ebo);
  // Bound first, because the index buffer binding and the attribute pointers below are recorded in
  // the bound vertex array.
  glBindVertexArray(m.Vao);
  glBindBuffer(GL_ARRAY_BUFFER, m.Vbo);
  glBufferData(GL_ARRAY_BUFFER, vertices.size() * sizeof(Vertex), vertices.data(), GL_STATIC_DRAW);
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, m.Ebo);
  glBufferData(GL_ELEMENT_ARRAY_BUFFER, indices.size() * sizeof(GLuint), indices.data(), GL_STATIC_DRAW);
  auto attrib = [](GLuint loc, int count, size_t offset) {
    glEnableVertexAttribArray(loc);
    glVertexAttribPointer(loc, count, GL_FLOAT, GL_FALSE, sizeof(Vertex), reinterpret_cast<void*>(offset));
  };
  attrib(PositionLoc, 3, offsetof(Vertex, Pos));
  attrib(NormalLoc, 3, offsetof(Vertex, Normal));
  attrib(UVLoc, 2, offsetof(Vertex, UV));
  attrib(OutlineLoc, 3, offsetof(Vertex, Outline));
  glBindVertexArray(0);
  meshes_.push_back(m);
  return int(meshes_.size()) - 1;
}

void MeshLibrary::BuildBox(std::vector<Vertex>& v, std::vector<GLuint>& idx) {
  // Each face: its normal and two in-face axes (u to the right, v downwards as seen from outside).
  struct Face {
    glm::vec3 n, u, down;
  };
  // Every row keeps u x down = -n; a row that broke this would wind its triangles inwards.
  const Face faces[6] = {
      {{0, 0, 1}, {1, 0, 0}, {0, -1, 0}},  {{0, 0, -1}, {-1, 0, 0}, {0, -1, 0}},
      {{1, 0, 0}, {0, 0, -1}, {0, -1, 0}}, {{-1, 0, 0}, {0, 0, 1}, {0, -1, 0}},
      {{0, 1, 0}, {1, 0, 0}, {0, 0, 1}},   {{0, -1, 0}, {1, 0, 0}, {0, 0, -1}},
  };
  for (const Face& f : faces) {
    GLuint base = GLuint(v.size());
    const float corners[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    for (auto& c : corners) {
      glm::vec3 p = 0.5f * f.n + (c[0] - 0.5f) * f.u + (c[1] - 0.5f) * f.down;
      Vertex vert{};
      Set3(vert.Pos, p);
      Set3(vert.Normal, f.n);
      vert.UV[0] = c[0];
      vert.UV[1] = c[1];
      // The three vertices at a cube corner share this direction: (0.5, -0.5, 0.5) gives (1, -1,
      // 1) / sqrt(3).
      Set3(vert.Outline, glm::normalize(glm::sign(p)));
      v.push_back(vert);
    }
    // Counter-clockwise seen from outside: u right, down is -up.
    idx.insert(idx.end(), {base, base + 3, base + 2, base, base + 2, base + 1});
  }
}

void MeshLibrary::BuildSphere(std::vector<Vertex>& v, std::vector<GLuint>& idx) {
  for (int stack = 0; stack <= kSphereStacks; ++stack) {
    float phi = kPi * stack / kSphereStacks;  // 0 at the top
    // The last column repeats the first position with u = 1 instead of 0, so the picture closes
    // without running backwards: 17 x 25 = 425 vertices.
    for (int slice = 0; slice <= kSphereSlices; ++slice) {
      float theta = 2 * kPi * slice / kSphereSlices;
      glm::vec3 n(std::sin(phi) * std::sin(theta), std::cos(phi), std::sin(phi) * std::cos(theta));
      Vertex vert{};
      Set3(vert.Pos, n * 0.5f);
      Set3(vert.Normal, n);
      Set3(vert.Outline, n);
      vert.UV[0] = float(slice) / kSphereSlices;
      vert.UV[1] = float(stack) / kSphereStacks;
      v.push_back(vert);
    }
  }
  const GLuint row = kSphereSlices + 1;
  for (GLuint stack = 0; stack < GLuint(kSphereStacks); ++stack)
    for (GLuint slice = 0; slice < GLuint(kSphereSlices); ++slice) {
      GLuint a = stack * row + slice, b = a + row;
      // At the poles one triangle of the pair has no area.
      idx.insert(idx.end(), {a, b, b + 1, a, b + 1, a + 1});
    }
}

void MeshLibrary::BuildPlane(std::vector<Vertex>& v, std::vector<GLuint>& idx) {
  const float corners[4][2] = {{-0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, -0.5f}, {-0.5f, -0.5f}};
  for (auto& c : corners) {
    Vertex vert{};
    Set3(vert.Pos, {c[0], c[1], 0});
    Set3(vert.Normal, {0, 0, 1});
    Set3(vert.Outline, glm::normalize(glm::vec3(glm::sign(c[0]), glm::sign(c[1]), 0)));
    vert.UV[0] = c[0] + 0.5f;
    vert.UV[1] = 0.5f - c[1];
    v.push_back(vert);
  }
  // Replaces the list instead of appending, so the plane has to start from an empty vertex list.
  idx = {0, 3, 2, 0, 2, 1};
}

void MeshLibrary::BuildCylinder(float topRatio, std::vector<Vertex>& v, std::vector<GLuint>& idx) {
  // Side: the normal leans with the slope of a cone.
  const float slope = 1.0f - topRatio;  // radius lost over the unit height
  for (int slice = 0; slice <= kCylinderSlices; ++slice) {
    float theta = 2 * kPi * slice / kCylinderSlices;
    glm::vec3 radial(std::sin(theta), 0, std::cos(theta));
    // Ratio 1 gives a level normal, ratio 0 (a cone) one tilted up by 45 degrees.
    glm::vec3 n = glm::normalize(radial + glm::vec3(0, slope, 0));
    for (int end = 0; end < 2; ++end) {  // 0 bottom, 1 top
      float r = end ? topRatio : 1.0f;
      float y = end ? 0.5f : -0.5f;
      Vertex vert{};
      Set3(vert.Pos, radial * r + glm::vec3(0, y, 0));
      Set3(vert.Normal, n);
      Set3(vert.Outline, glm::normalize(radial + glm::vec3(0, end ? 1.0f : -1.0f, 0)));
      vert.UV[0] = float(slice) / kCylinderSlices;
      vert.UV[1] = end ? 0.0f : 1.0f;
      v.push_back(vert);
    }
  }
  for (GLuint slice = 0; slice < GLuint(kCylinderSlices); ++slice) {
    // Bottom vertices are even, top ones odd: slice 3 joins 6, 7, 8 and 9.
    GLuint b0 = slice * 2, t0 = b0 + 1, b1 = b0 + 2, t1 = b0 + 3;
    idx.insert(idx.end(), {b0, b1, t1, b0, t1, t0});
  }
  // Caps: fans around their centres, the picture laid flat across them.
  for (int end = 0; end < 2; ++end) {
    float r = end ? topRatio : 1.0f;
    float y = end ? 0.5f : -0.5f;
    glm::vec3 n(0, end ? 1.0f : -1.0f, 0);
    // Caps need their own vertices because their normals differ from the side's. After the 50 side
    // vertices the bottom centre is 50 and the top one 76.
    GLuint centre = GLuint(v.size());
    Vertex mid{};
    Set3(mid.Pos, {0, y, 0});
    Set3(mid.Normal, n);
    Set3(mid.Outline, n);
    mid.UV[0] = mid.UV[1] = 0.5f;
    v.push_back(mid);
    for (int slice = 0; slice <= kCylinderSlices; ++slice) {
      float theta = 2 * kPi * slice / kCylinderSlices;
      glm::vec3 radial(std::sin(theta), 0, std::cos(theta));
      Vertex vert{};
      Set3(vert.Pos, radial * r + glm::vec3(0, y, 0));
      Set3(vert.Normal, n);
      // Equal to the side's direction at the same rim point, so the two parts of the hull stay
      // joined.
      Set3(vert.Outline, glm::normalize(radial + n));
      vert.UV[0] = 0.5f + 0.5f * radial.x;
      vert.UV[1] = 0.5f - 0.5f * radial.z * (end ? -1.0f : 1.0f);
      v.push_back(vert);
    }
    for (GLuint slice = 0; slice < GLuint(kCylinderSlices); ++slice) {
      GLuint a = centre + 1 + slice, b = a + 1;
      // Seen from below the slices run the other way round, so the bottom swaps a and b.
      if (end)
        idx.insert(idx.end(), {centre, a, b});
      else
        idx.insert(idx.end(), {centre, b, a});
    }
  }
}
