#pragma once
// Screen rays and picking on the scene model, with the same matrices the renderer draws with, so what the
// player points at is what is hit. Screen coordinates are viewer pixels, origin top left.
#include <glm/glm.hpp>
#include <optional>
#include <vector>

class TGLBaseSceneObject;
class TGLCamera;
class TGLScene;

struct TRay {
  glm::vec3 Origin, Direction;
};

namespace scene {

// The ray from the camera through the centre of pixel (x, y) of a viewport of the given size.
TRay ScreenRay(const TGLCamera& camera, int viewportWidth, int viewportHeight, float x, float y);

// Where the ray meets the plane z = planeZ (in scene coordinates), if it does in front of the camera.
std::optional<glm::vec3> IntersectPlaneZ(const TRay& ray, float planeZ);

// Where a scene point lands on the screen, in viewer pixels.
glm::vec2 ScreenPoint(const TGLCamera& camera, int viewportWidth, int viewportHeight, glm::vec3 point);

// Every visible cube, cylinder, sphere and plane of the scene drawn inside the pixel rectangle
// (x1, y1)-(x2, y2), nearest first.
std::vector<TGLBaseSceneObject*> PickObjects(TGLScene& scene, const TGLCamera& camera, int viewportWidth,
                                             int viewportHeight, int x1, int y1, int x2, int y2);

}  // namespace scene
