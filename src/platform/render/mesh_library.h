#pragma once
// Unit shapes on the graphics card, built once and scaled per object: a box, a sphere, a plane and cylinders
// (one mesh per top/bottom radius ratio). Each vertex carries, besides position, normal and texture place,
// an outline direction: the mean of the normals meeting at that corner, along which the cel outline hull
// is pushed out, so the hull has no cracks at sharp edges.
#include <epoxy/gl.h>

#include <map>
#include <vector>

struct GpuMesh {
  GLuint Vao = 0, Vbo = 0, Ebo = 0;
  GLsizei IndexCount = 0;
  bool Closed = true;  // back faces are never seen, so they may be culled
};

class MeshLibrary {
 public:
  enum MeshId { Box = 0, Sphere = 1, Plane = 2, FirstCylinder = 3 };
  // Vertex attribute locations shared with the scene shaders.
  static constexpr GLuint PositionLoc = 0, NormalLoc = 1, UVLoc = 2, OutlineLoc = 3;

  MeshLibrary();
  MeshLibrary(const MeshLibrary&) = delete;
  MeshLibrary& operator=(const MeshLibrary&) = delete;
  ~MeshLibrary();

  // A cylinder along Y from -0.5 to 0.5, bottom radius 1, top radius topRatio.
  int Cylinder(float topRatio);
  const GpuMesh& Mesh(int id) const { return meshes_[id]; }

 private:
  struct Vertex {
    float Pos[3], Normal[3], UV[2], Outline[3];
  };
  int Upload(const std::vector<Vertex>& vertices, const std::vector<GLuint>& indices, bool closed);
  static void BuildBox(std::vector<Vertex>& v, std::vector<GLuint>& idx);
  static void BuildSphere(std::vector<Vertex>& v, std::vector<GLuint>& idx);
  static void BuildPlane(std::vector<Vertex>& v, std::vector<GLuint>& idx);
  static void BuildCylinder(float topRatio, std::vector<Vertex>& v, std::vector<GLuint>& idx);

  std::vector<GpuMesh> meshes_;
  std::map<float, int> cylinders_;
};
