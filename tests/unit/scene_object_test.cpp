#include "platform/scene/scene_object.h"

#include <gtest/gtest.h>

#include <cmath>
#include <glm/gtc/matrix_transform.hpp>
#include <vector>

namespace {

void ExpectVec(glm::vec3 actual, glm::vec3 expected, float tolerance = 1e-5f) {
  EXPECT_NEAR(actual.x, expected.x, tolerance);
  EXPECT_NEAR(actual.y, expected.y, tolerance);
  EXPECT_NEAR(actual.z, expected.z, tolerance);
}

struct Recorder : TGLBehaviour {
  std::vector<std::string>* log = nullptr;
  ~Recorder() override { log->push_back("behaviour of " + OwnerObject->Name); }
};

TEST(SceneObject, AnglesBuildTheRotation) {
  const float r = glm::radians(135.0f);
  TGLCube beam;
  beam.SetRollAngle(135);
  ExpectVec(beam.Up(), {-std::sin(r), std::cos(r), 0});
  ExpectVec(beam.Direction(), {0, 0, 1});

  TGLBaseSceneObject dome;
  dome.SetPitchAngle(90);
  ExpectVec(dome.Direction(), {0, 1, 0});
  ExpectVec(dome.Up(), {0, 0, -1});

  TGLBaseSceneObject turned;
  turned.SetTurnAngle(90);
  ExpectVec(turned.Direction(), {1, 0, 0});

  // Turn first, then pitch about the turned X axis, then roll about the resulting Z axis.
  TGLBaseSceneObject all;
  all.SetTurnAngle(90);
  all.SetPitchAngle(90);
  ExpectVec(all.Direction(), {0, 1, 0});
  ExpectVec(all.Rotation()[0], {0, 0, -1});
  all.SetRollAngle(90);
  ExpectVec(all.Rotation()[0], {-1, 0, 0});
  ExpectVec(all.Direction(), {0, 1, 0});
  EXPECT_FLOAT_EQ(all.RollAngle(), 90);

  TGLBaseSceneObject aimed;
  aimed.SetDirectionUp({0, 0, -2}, {0, 1, 0});
  ExpectVec(aimed.Direction(), {0, 0, -1});
  ExpectVec(aimed.Up(), {0, 1, 0});
  ExpectVec(aimed.Rotation()[0], {-1, 0, 0});
}

TEST(SceneObject, MatricesFollowTheParents) {
  TGLScene scene;
  auto* holder = scene.Objects.AddNewChild<TGLDummyCube>();
  holder->Position = {1, 2, 3};
  holder->SetRollAngle(90);
  auto* child = holder->AddNewChild<TGLCube>();
  child->Position = {1, 0, 0};
  ExpectVec(child->AbsolutePosition(), {1, 3, 3});
  const glm::mat4 m = child->AbsoluteMatrix();
  ExpectVec(glm::vec3(m * glm::vec4(0, 1, 0, 0)), {-1, 0, 0});
  ExpectVec(glm::vec3(child->LocalMatrix()[3]), {1, 0, 0});
}

TEST(SceneObject, TreeOwnsChildrenAndBehaviours) {
  std::vector<std::string> log;
  TGLScene scene;
  auto* a = scene.Objects.AddNewChild<TGLDummyCube>();
  a->Name = "a";
  auto* b = a->AddNewChild<TGLCube>();
  b->Name = "b";
  auto* c = scene.Objects.AddNewChild<TGLCube>();
  c->Name = "c";
  b->AddNewBehaviour<Recorder>()->log = &log;
  a->AddNewBehaviour<Recorder>()->log = &log;
  c->AddNewBehaviour<Recorder>()->log = &log;

  EXPECT_EQ(scene.Objects.FindChild("b"), b);
  EXPECT_EQ(scene.Objects.FindChild("b", false), nullptr);
  EXPECT_EQ(b->Parent(), a);
  EXPECT_NE(b->GetBehaviour<Recorder>(), nullptr);

  a->Free();  // the holder goes with what it holds, deepest first
  EXPECT_EQ((std::vector<std::string>{"behaviour of b", "behaviour of a"}), log);
  ASSERT_EQ(scene.Objects.Count(), 1);
  EXPECT_EQ(scene.Objects.Children(0), c);

  c->FreeBehaviour(c->GetBehaviour<Recorder>());
  EXPECT_EQ(log.back(), "behaviour of c");
  EXPECT_TRUE(c->Behaviours.empty());

  scene.Objects.DeleteChildren();
  EXPECT_EQ(scene.Objects.Count(), 0);
  scene.Objects.Free();  // a scene root is nobody's child: nothing happens
}

TEST(Camera, OrbitsAndApproachesItsTarget) {
  TGLScene scene;
  auto* holder = scene.Objects.AddNewChild<TGLDummyCube>();
  holder->Position = {10, 0, 0};  // the orbit works in scene space, whatever the holder's place
  auto* camera = holder->AddNewChild<TGLCamera>();
  camera->Position = {0, 0, 2};
  auto* target = holder->AddNewChild<TGLDummyCube>();
  camera->TargetObject = target;

  camera->MoveAroundTarget(0, 90);
  ExpectVec(camera->AbsolutePosition(), {12, 0, 0});
  camera->MoveAroundTarget(30, 0);  // about the right axis: the camera sinks below the target
  EXPECT_NEAR(glm::length(camera->AbsolutePosition() - target->AbsolutePosition()), 2, 1e-5);
  EXPECT_NEAR(camera->Position.Y, -1, 1e-5);
  camera->MoveAroundTarget(-500, 0);  // stops short of straight above
  EXPECT_GT(camera->Position.Y, 1.99f);
  EXPECT_NEAR(glm::length(glm::vec3(camera->Position.X, camera->Position.Y, camera->Position.Z)), 2, 1e-4);

  camera->Position = {0, 0, 2};
  camera->MoveTowardTarget(0.5f);
  ExpectVec(camera->AbsolutePosition(), {10, 0, 1.5f});
  camera->MoveTowardTarget(-1);
  ExpectVec(camera->AbsolutePosition(), {10, 0, 2.5f});

  // The view looks at the target with the world's up.
  const glm::mat4 view = camera->ViewMatrix();
  ExpectVec(glm::vec3(view * glm::vec4(target->AbsolutePosition(), 1)), {0, 0, -2.5f});
  ExpectVec(glm::vec3(view * glm::vec4(0, 1, 0, 0)), {0, 1, 0});
}

TEST(Camera, WithoutTargetLooksAlongItsLocalMinusZ) {
  TGLCamera camera;
  camera.Position = {1, 2, 5};
  const glm::mat4 view = camera.ViewMatrix();
  ExpectVec(glm::vec3(view * glm::vec4(1, 2, 0, 1)), {0, 0, -5});
  camera.MoveAroundTarget(10, 10);  // no target: nothing moves
  EXPECT_EQ(camera.Position, (TGLCoordinates{1, 2, 5}));
}

}  // namespace
