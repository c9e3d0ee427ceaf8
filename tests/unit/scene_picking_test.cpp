#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "platform/scene/picking.h"
#include "platform/scene/scene_object.h"

namespace {

// The level camera's situation: a camera 5 units in front of the plane of play, focal length 80.
class Picking : public testing::Test {
 protected:
  Picking() {
    holder_ = scene_.Objects.AddNewChild<TGLDummyCube>();
    camera_ = holder_->AddNewChild<TGLCamera>();
    camera_->Position = {0, 0, 5};
    camera_->FocalLength = 80;
    camera_->DepthOfView = 100;
  }

  std::vector<TGLBaseSceneObject*> PickAt(glm::vec3 point, int half = 0) {
    const glm::vec2 p = scene::ScreenPoint(*camera_, W, H, point);
    const int x = static_cast<int>(std::lround(p.x)), y = static_cast<int>(std::lround(p.y));
    return scene::PickObjects(scene_, *camera_, W, H, x - half, y - half, x + half, y + half);
  }

  static bool Has(const std::vector<TGLBaseSceneObject*>& list, const TGLBaseSceneObject* object) {
    return std::find(list.begin(), list.end(), object) != list.end();
  }

  int W = 1024, H = 768;
  TGLScene scene_;
  TGLDummyCube* holder_;
  TGLCamera* camera_;
};

// A side cube of a beam: 5 cm thick, rolled onto a diagonal. Its bounding box covers the spot beside it, so
// only an exact test tells the two apart.
TEST_F(Picking, FindsAThinRotatedBeamExactly) {
  auto* beam = scene_.Objects.AddNewChild<TGLCube>();
  beam->Position = {0.5f, 0.5f, 0.4f};
  beam->CubeWidth = 0.05f;
  beam->CubeHeight = 1.2f;
  beam->CubeDepth = 0.05f;
  beam->SetRollAngle(135);
  const glm::vec3 along = beam->Up();
  const glm::vec3 across = beam->Rotation()[0];
  const glm::vec3 onAxis = glm::vec3(0.5f, 0.5f, 0.425f) + along * 0.3f;

  EXPECT_TRUE(Has(PickAt(onAxis), beam));
  EXPECT_TRUE(Has(PickAt(onAxis + across * 0.02f), beam));
  EXPECT_FALSE(Has(PickAt(onAxis + across * 0.07f), beam));
  EXPECT_FALSE(Has(PickAt(onAxis - across * 0.07f), beam));
  EXPECT_FALSE(Has(PickAt(glm::vec3(0.5f, 0.5f, 0.425f) + along * 0.66f), beam));  // past its end
  // The hover square of 10 x 10 pixels reaches it from 0.07 beside.
  EXPECT_TRUE(Has(PickAt(onAxis + across * 0.07f, 5), beam));

  W = 640, H = 480;  // the same at another resolution
  EXPECT_TRUE(Has(PickAt(onAxis), beam));
  EXPECT_FALSE(Has(PickAt(onAxis + across * 0.1f), beam));
}

TEST_F(Picking, NearestFirstAndOnlyWhatIsShown) {
  auto addCube = [&](TGLBaseSceneObject* parent, float z) {
    auto* cube = parent->AddNewChild<TGLCube>();
    cube->Position = {1, -1, z};
    cube->CubeWidth = cube->CubeHeight = 0.3f;
    cube->CubeDepth = 0.05f;
    return cube;
  };
  auto* back = addCube(&scene_.Objects, -0.4f);
  auto* deck = addCube(&scene_.Objects, 0);
  auto* front = addCube(&scene_.Objects, 0.4f);
  auto* sphere = scene_.Objects.AddNewChild<TGLSphere>();
  sphere->Position = {0.8f, -0.8f, 1};  // on the line of sight through (1, -1, 0)
  sphere->Radius = 0.05f;
  auto* plane = scene_.Objects.AddNewChild<TGLPlane>();
  plane->Position = {0, 0, -2};
  plane->Width = plane->Height = 20;
  scene_.Objects.AddNewChild<TGLDummyCube>()->Position = {1, -1, 0.2f};  // dummies are never picked

  EXPECT_EQ(PickAt({1, -1, 0}, 5), (std::vector<TGLBaseSceneObject*>{sphere, front, deck, back, plane}));

  deck->Visible = false;
  auto* hidden = scene_.Objects.AddNewChild<TGLDummyCube>();
  hidden->Visible = false;
  addCube(hidden, 0.2f);  // shown only if its holder is
  EXPECT_EQ(PickAt({1, -1, 0}, 5), (std::vector<TGLBaseSceneObject*>{sphere, front, back, plane}));

  // Behind the camera or beyond the far plane nothing is seen.
  addCube(&scene_.Objects, 6);
  plane->Position.Z = -200;
  EXPECT_EQ(PickAt({1, -1, 0}, 5), (std::vector<TGLBaseSceneObject*>{sphere, front, back}));
}

// Spheres are tested exactly too: a spot inside the box around one but off the ball is not it.
TEST_F(Picking, SpheresAreRound) {
  auto* ball = scene_.Objects.AddNewChild<TGLSphere>();
  ball->Position = {-2, 2, 0};
  ball->Radius = 0.5f;
  const glm::vec3 diagonal = glm::normalize(glm::vec3(1, 1, 0));
  EXPECT_TRUE(Has(PickAt(ball->AbsolutePosition() + diagonal * 0.45f), ball));
  EXPECT_FALSE(Has(PickAt(ball->AbsolutePosition() + diagonal * 0.62f), ball));
  EXPECT_FALSE(Has(PickAt(ball->AbsolutePosition() + glm::vec3(0.6f, 0, 0)), ball));
}

// The grid pick: the pixel that shows a point of the plane z = 0.4 leads back to that point.
TEST_F(Picking, ScreenPointAndScreenRayAgree) {
  camera_->Position = {0.7f, -0.3f, 6};
  for (glm::vec3 point :
       {glm::vec3(1.3f, -0.7f, 0.4f), glm::vec3(-4.2f, 3.1f, 0.4f), glm::vec3(0, 0, 0.4f)}) {
    const glm::vec2 p = scene::ScreenPoint(*camera_, W, H, point);
    const auto hit = scene::IntersectPlaneZ(scene::ScreenRay(*camera_, W, H, p.x, p.y), 0.4f);
    ASSERT_TRUE(hit.has_value());
    EXPECT_NEAR(hit->x, point.x, 1e-4);
    EXPECT_NEAR(hit->y, point.y, 1e-4);
    EXPECT_FLOAT_EQ(hit->z, 0.4f);
  }
  // The centre pixel's ray goes straight ahead; y grows downwards on the screen.
  const TRay centre = scene::ScreenRay(*camera_, W, H, W / 2.0f - 0.5f, H / 2.0f - 0.5f);
  EXPECT_NEAR(centre.Direction.z, -1, 1e-6);
  EXPECT_GT(scene::ScreenPoint(*camera_, W, H, {0.7f, -2, 0}).y, H / 2.0f);

  EXPECT_FALSE(scene::IntersectPlaneZ({{0, 0, 5}, {0, 0, 1}}, 0.4f).has_value());  // behind the ray
  EXPECT_FALSE(scene::IntersectPlaneZ({{0, 0, 5}, {1, 0, 0}}, 0.4f).has_value());  // parallel to the plane
}

// GLCamera1 at Z = 5 sees about 16.9 x 12.7 units of the plane Z = 0 at every resolution.
TEST_F(Picking, ViewSizeDependsOnTheFocalLengthOnly) {
  for (auto [w, h] : {std::pair{1024, 768}, std::pair{640, 480}, std::pair{1600, 1200}}) {
    camera_->SceneScale = w / 1024.0f;
    auto edge = [&](float x, float y) {
      return *scene::IntersectPlaneZ(scene::ScreenRay(*camera_, w, h, x - 0.5f, y - 0.5f), 0);
    };
    const glm::vec3 topLeft = edge(0, 0), bottomRight = edge(float(w), float(h));
    const double expectedWidth = 2 * 5 * 512 * 25.4 / (96 * 80.0);
    EXPECT_NEAR(bottomRight.x - topLeft.x, expectedWidth, 1e-3) << w;
    EXPECT_NEAR(topLeft.y - bottomRight.y, expectedWidth * 0.75, 1e-3) << w;
    EXPECT_NEAR(expectedWidth, 16.93, 0.01);
  }
}

}  // namespace
