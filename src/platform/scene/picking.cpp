#include "platform/scene/picking.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <glm/gtc/matrix_transform.hpp>

#include "platform/scene/scene_object.h"

// Everything here is done in double precision on the very matrices the renderer draws with: a beam 5 cm
// thin seen from 5 units away is a pixel or two wide, and a pick must agree with those pixels.

namespace {

using dvec3 = glm::dvec3;

struct ViewInverse {
  glm::dmat4 inverseViewProjection;
  dvec3 eye;
  dvec3 forward;
};

ViewInverse Invert(const TGLCamera& camera, int width, int height) {
  const glm::dmat4 view(camera.ViewMatrix());
  const glm::dmat4 projection(camera.ProjectionMatrix(width, height));
  const glm::dmat4 inverseView = glm::inverse(view);
  return {glm::inverse(projection * view), dvec3(inverseView[3]), -glm::normalize(dvec3(inverseView[2]))};
}

// The scene point at continuous screen position (sx, sy) (pixel corners are whole numbers, y down) at the
// normalised depth ndcZ (-1 near plane, 1 far plane).
dvec3 Unproject(const ViewInverse& v, int width, int height, double sx, double sy, double ndcZ) {
  const double nx = 2.0 * sx / width - 1.0;
  const double ny = 1.0 - 2.0 * sy / height;
  const glm::dvec4 p = v.inverseViewProjection * glm::dvec4(nx, ny, ndcZ, 1.0);
  return dvec3(p) / p.w;
}

struct Plane {
  dvec3 normal;  // points into the pick volume
  double offset;
  double Distance(const dvec3& p) const { return glm::dot(normal, p) + offset; }
};

Plane PlaneThrough(const dvec3& a, const dvec3& b, const dvec3& c, const dvec3& inside) {
  dvec3 n = glm::normalize(glm::cross(b - a, c - a));
  Plane plane{n, -glm::dot(n, a)};
  if (plane.Distance(inside) < 0) plane = {-n, -plane.offset};
  return plane;
}

// The pick volume: the frustum of a screen rectangle between the near and the far plane.
struct PickVolume {
  std::array<Plane, 6> planes;
  std::array<dvec3, 8> corners;
  dvec3 eye, forward;
};

PickVolume MakeVolume(const TGLCamera& camera, int width, int height, double x1, double y1, double x2,
                      double y2) {
  const ViewInverse v = Invert(camera, width, height);
  const double xs[2] = {x1, x2}, ys[2] = {y1, y2};
  PickVolume volume;
  // corners[i]: bit 0 chooses x, bit 1 chooses y, bit 2 chooses far.
  for (int i = 0; i < 8; ++i)
    volume.corners[i] = Unproject(v, width, height, xs[i & 1], ys[(i >> 1) & 1], (i & 4) ? 1.0 : -1.0);
  dvec3 centre(0);
  for (auto& c : volume.corners) centre += c / 8.0;
  const auto& k = volume.corners;
  volume.planes = {PlaneThrough(k[0], k[1], k[2], centre),   // near
                   PlaneThrough(k[4], k[5], k[6], centre),   // far
                   PlaneThrough(k[0], k[2], k[4], centre),   // left
                   PlaneThrough(k[1], k[3], k[5], centre),   // right
                   PlaneThrough(k[0], k[1], k[4], centre),   // top
                   PlaneThrough(k[2], k[3], k[6], centre)};  // bottom
  volume.eye = v.eye;
  volume.forward = v.forward;
  return volume;
}

using Polygon = std::vector<dvec3>;

Polygon Clip(const Polygon& polygon, const Plane& plane) {
  Polygon out;
  for (size_t i = 0; i < polygon.size(); ++i) {
    const dvec3& a = polygon[i];
    const dvec3& b = polygon[(i + 1) % polygon.size()];
    const double da = plane.Distance(a), db = plane.Distance(b);
    if (da >= 0) out.push_back(a);
    if ((da >= 0) != (db >= 0)) out.push_back(a + (b - a) * (da / (da - db)));
  }
  return out;
}

// The nearest view depth of the part of a box (centre frame `m`, half sizes h) inside the volume, or a
// negative value when no part is inside. The part inside is bounded by the box's faces clipped to the
// volume, unless the volume lies wholly inside the box.
double BoxDepth(const PickVolume& volume, const glm::dmat4& m, const dvec3& h) {
  // Most boxes lie wholly outside one of the volume's planes: their bounding sphere tells at once, before
  // any face is clipped.
  const dvec3 centre(m[3]);
  const double radius =
      glm::length(dvec3(m[0]) * h.x) + glm::length(dvec3(m[1]) * h.y) + glm::length(dvec3(m[2]) * h.z);
  for (const Plane& plane : volume.planes)
    if (plane.Distance(centre) < -radius) return -1;
  auto corner = [&](int sx, int sy, int sz) {
    return dvec3(m * glm::dvec4(sx * h.x, sy * h.y, sz * h.z, 1.0));
  };
  const std::array<Polygon, 6> faces = {
      Polygon{corner(-1, -1, -1), corner(-1, 1, -1), corner(-1, 1, 1), corner(-1, -1, 1)},
      Polygon{corner(1, -1, -1), corner(1, 1, -1), corner(1, 1, 1), corner(1, -1, 1)},
      Polygon{corner(-1, -1, -1), corner(1, -1, -1), corner(1, -1, 1), corner(-1, -1, 1)},
      Polygon{corner(-1, 1, -1), corner(1, 1, -1), corner(1, 1, 1), corner(-1, 1, 1)},
      Polygon{corner(-1, -1, -1), corner(1, -1, -1), corner(1, 1, -1), corner(-1, 1, -1)},
      Polygon{corner(-1, -1, 1), corner(1, -1, 1), corner(1, 1, 1), corner(-1, 1, 1)}};
  double nearest = -1;
  for (const Polygon& face : faces) {
    Polygon clipped = face;
    for (const Plane& plane : volume.planes) {
      clipped = Clip(clipped, plane);
      if (clipped.empty()) break;
    }
    for (const dvec3& p : clipped) {
      const double depth = glm::dot(p - volume.eye, volume.forward);
      if (nearest < 0 || depth < nearest) nearest = depth;
    }
  }
  if (nearest >= 0) return nearest;
  // No face crosses the volume: it is either outside the box or wholly inside it.
  const dvec3 probe = glm::dvec3(glm::inverse(m) * glm::dvec4(volume.corners[0], 1.0));
  if (std::abs(probe.x) <= h.x && std::abs(probe.y) <= h.y && std::abs(probe.z) <= h.z)
    return glm::dot(volume.corners[0] - volume.eye, volume.forward);
  return -1;
}

double SphereDepth(const PickVolume& volume, const dvec3& centre, double radius) {
  // Separating axes of a sphere and a convex polyhedron: the face normals, and the directions from the
  // centre to the nearest point of every edge (which covers the vertices too).
  auto separated = [&](dvec3 axis) {
    const double length = glm::length(axis);
    if (length < 1e-12) return false;
    axis /= length;
    double lo = INFINITY, hi = -INFINITY;
    for (const dvec3& c : volume.corners) {
      const double d = glm::dot(c, axis);
      lo = std::min(lo, d);
      hi = std::max(hi, d);
    }
    const double s = glm::dot(centre, axis);
    return s + radius < lo || s - radius > hi;
  };
  for (const Plane& plane : volume.planes)
    if (plane.Distance(centre) < -radius) return -1;
  static constexpr int kEdges[12][2] = {{0, 1}, {2, 3}, {4, 5}, {6, 7}, {0, 2}, {1, 3},
                                        {4, 6}, {5, 7}, {0, 4}, {1, 5}, {2, 6}, {3, 7}};
  for (const auto& e : kEdges) {
    const dvec3 a = volume.corners[e[0]], b = volume.corners[e[1]];
    const double t = std::clamp(glm::dot(centre - a, b - a) / glm::dot(b - a, b - a), 0.0, 1.0);
    if (separated(centre - (a + (b - a) * t))) return -1;
  }
  return std::max(0.0, glm::dot(centre - volume.eye, volume.forward) - radius);
}

// The depth at which a pickable object is seen in the volume, or negative when it is not. Cylinders are
// taken as their bounding boxes and planes as boxes of no thickness.
double ObjectDepth(const PickVolume& volume, const TGLBaseSceneObject& object) {
  const glm::dmat4 m(object.AbsoluteMatrix());
  if (auto* cube = dynamic_cast<const TGLCube*>(&object))
    return BoxDepth(volume, m, dvec3(cube->CubeWidth, cube->CubeHeight, cube->CubeDepth) * 0.5);
  if (auto* cylinder = dynamic_cast<const TGLCylinder*>(&object)) {
    const double r = std::max(cylinder->BottomRadius, cylinder->TopRadius);
    return BoxDepth(volume, m, dvec3(r, cylinder->Height * 0.5, r));
  }
  if (auto* plane = dynamic_cast<const TGLPlane*>(&object))
    return BoxDepth(volume, m, dvec3(plane->Width * 0.5, plane->Height * 0.5, 0.0));
  if (auto* sphere = dynamic_cast<const TGLSphere*>(&object))
    return SphereDepth(volume, dvec3(m[3]), sphere->Radius);
  return -1;
}

struct Hit {
  TGLBaseSceneObject* object;
  double depth;
};

void CollectHits(const PickVolume& volume, TGLBaseSceneObject& parent, std::vector<Hit>& hits) {
  for (int i = 0; i < parent.Count(); ++i) {
    TGLBaseSceneObject* child = parent.Children(i);
    if (!child->Visible) continue;  // a hidden object hides everything it holds
    const double depth = ObjectDepth(volume, *child);
    if (depth >= 0) hits.push_back({child, depth});
    CollectHits(volume, *child, hits);
  }
}

}  // namespace

namespace scene {

TRay ScreenRay(const TGLCamera& camera, int viewportWidth, int viewportHeight, float x, float y) {
  const ViewInverse v = Invert(camera, viewportWidth, viewportHeight);
  const dvec3 onNear = Unproject(v, viewportWidth, viewportHeight, x + 0.5, y + 0.5, -1.0);
  return {glm::vec3(v.eye), glm::vec3(glm::normalize(onNear - v.eye))};
}

std::optional<glm::vec3> IntersectPlaneZ(const TRay& ray, float planeZ) {
  if (std::abs(ray.Direction.z) < 1e-9f) return std::nullopt;
  const double t = (double(planeZ) - ray.Origin.z) / ray.Direction.z;
  if (t <= 0) return std::nullopt;
  const glm::dvec3 p = glm::dvec3(ray.Origin) + glm::dvec3(ray.Direction) * t;
  return glm::vec3(float(p.x), float(p.y), planeZ);
}

glm::vec2 ScreenPoint(const TGLCamera& camera, int viewportWidth, int viewportHeight, glm::vec3 point) {
  const glm::dmat4 viewProjection =
      glm::dmat4(camera.ProjectionMatrix(viewportWidth, viewportHeight)) * glm::dmat4(camera.ViewMatrix());
  const glm::dvec4 clip = viewProjection * glm::dvec4(glm::dvec3(point), 1.0);
  const double nx = clip.x / clip.w, ny = clip.y / clip.w;
  // Pixel (x, y) covers [x, x + 1); ScreenRay goes through its centre.
  return {float((nx + 1.0) * 0.5 * viewportWidth - 0.5), float((1.0 - ny) * 0.5 * viewportHeight - 0.5)};
}

std::vector<TGLBaseSceneObject*> PickObjects(TGLScene& scene, const TGLCamera& camera, int viewportWidth,
                                             int viewportHeight, int x1, int y1, int x2, int y2) {
  // The rectangle runs from the corner of pixel (x1, y1) to the corner of pixel (x2, y2); an empty one is
  // widened to the single pixel it starts at.
  double left = std::min(x1, x2), right = std::max(x1, x2), top = std::min(y1, y2), bottom = std::max(y1, y2);
  if (right == left) right += 1;
  if (bottom == top) bottom += 1;
  const PickVolume volume = MakeVolume(camera, viewportWidth, viewportHeight, left, top, right, bottom);
  std::vector<Hit> hits;
  if (scene.Objects.Visible) CollectHits(volume, scene.Objects, hits);
  std::stable_sort(hits.begin(), hits.end(), [](const Hit& a, const Hit& b) { return a.depth < b.depth; });
  std::vector<TGLBaseSceneObject*> result;
  result.reserve(hits.size());
  for (const Hit& h : hits) result.push_back(h.object);
  return result;
}

}  // namespace scene
