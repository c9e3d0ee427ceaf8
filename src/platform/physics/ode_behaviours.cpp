/*
 * Ties scene objects to ODE: collision elements become geoms, which either ride on a body or stand
 * fixed in the world. Elements can be added before a manager is set; SetManager then makes their
 * geoms, and with a manager in place the Add methods make them at once. For a dynamic object the
 * owner's pose places the body first, and after that AlignObject carries the body's pose back to
 * the owner. Static geoms read the owner's pose only when they are made.
 */
#include "platform/physics/ode_behaviours.h"

#include <cmath>
#include <cstring>
#include <glm/glm.hpp>

#include "platform/physics/ode_guard.h"
#include "platform/physics/ode_manager.h"

namespace {

// ODE keeps rotations as 3 rows of 4; the scene keeps column vectors (the local axes).
void ToOdeRotation(const glm::dmat4& m, dMatrix3 r) {
  // The indices swap because glm addresses column first. After a quarter turn about z the local x
  // axis is (0, 1, 0), so m[0][1] = 1 lands in r[4], row 1 of column 0.
  for (int row = 0; row < 3; ++row) {
    for (int col = 0; col < 3; ++col) r[row * 4 + col] = m[col][row];
    r[row * 4 + 3] = 0;
  }
}

glm::dmat4 FromOdePose(const dReal* p, const dReal* r) {
  glm::dmat4 m(1.0);
  for (int row = 0; row < 3; ++row)
    for (int col = 0; col < 3; ++col) m[col][row] = r[row * 4 + col];
  m[3] = glm::dvec4(p[0], p[1], p[2], 1.0);
  return m;
}

// Without an owner the pose is the identity, which means the world origin.
glm::dmat4 AbsolutePose(const TGLBaseSceneObject* object) {
  return object ? glm::dmat4(object->AbsoluteMatrix()) : glm::dmat4(1.0);
}

bool HasOffset(const TODEElementBase& e) {
  return e.Position.X != 0 || e.Position.Y != 0 || e.Position.Z != 0;
}

// ODE builds cylinders along their local z; ours lie along the owner's y. Rows of the rotation that
// takes z to y (and y to -z).
constexpr dMatrix3 kCylinderZToY = {1, 0, 0, 0, 0, 0, 1, 0, 0, -1, 0, 0};

}  // namespace

TODEElementBase::~TODEElementBase() {
  if (Geom) dGeomDestroy(Geom);
}

void TODEElementBox::AddMass(dMass& total) const {
  dMass m;
  // Mass is density times volume: a 2 by 1 by 1 box of density 3 adds 6. The shift by Position
  // expresses it in the owner's frame before it is summed.
  dMassSetBox(&m, Density, BoxWidth, BoxHeight, BoxDepth);
  if (HasOffset(*this)) dMassTranslate(&m, Position.X, Position.Y, Position.Z);
  dMassAdd(&total, &m);
}

void TODEElementCylinder::AddMass(dMass& total) const {
  dMass m;
  dMassSetCylinder(&m, Density, 2, Radius, Length);  // direction 2: along y, as the element lies
  if (HasOffset(*this)) dMassTranslate(&m, Position.X, Position.Y, Position.Z);
  dMassAdd(&total, &m);
}

// --- dynamic -----------------------------------------------------------------------------------------

namespace {

dGeomID CreateDynamicGeom(TODEElementBase* e, dSpaceID space) {
  if (auto* box = dynamic_cast<TODEElementBox*>(e))
    return dCreateBox(space, box->BoxWidth, box->BoxHeight, box->BoxDepth);
  if (auto* cyl = dynamic_cast<TODEElementCylinder*>(e))
    return dCreateCylinder(space, cyl->Radius, cyl->Length);
  return nullptr;  // a plane cannot move with a body
}

void AttachGeom(TODEElementBase* e, dBodyID body) {
  // The body comes first, since ODE accepts an offset only on a geom that already has one.
  dGeomSetBody(e->Geom, body);
  if (HasOffset(*e)) dGeomSetOffsetPosition(e->Geom, e->Position.X, e->Position.Y, e->Position.Z);
  if (dynamic_cast<TODEElementCylinder*>(e)) dGeomSetOffsetRotation(e->Geom, kCylinderZToY);
}

}  // namespace

// Each step here still reaches into the manager or its world and space, so the manager must be
// alive.
TGLODEDynamic::~TGLODEDynamic() {
  elements_.clear();  // geoms first, while their body still exists
  if (body_) dBodyDestroy(body_);
  if (manager_) manager_->UnregisterDynamic(this);
}

// Moves the behaviour between managers: everything made in the old world is destroyed, then
// rebuilt from the elements, which survive. Null leaves the elements without geoms. The new body
// has ODE's default mass, and SetMass does nothing without a body, so the mass has to be set after
// this call.
void TGLODEDynamic::SetManager(TGLODEManager* manager) {
  if (manager == manager_) return;
  if (manager_) {
    for (auto& e : elements_) {
      if (e->Geom) dGeomDestroy(e->Geom);
      // Cleared so that the element's destructor does not destroy the same geom again.
      e->Geom = nullptr;
    }
    if (body_) dBodyDestroy(body_);
    body_ = nullptr;
    manager_->UnregisterDynamic(this);
  }
  manager_ = manager;
  if (!manager_) return;

  body_ = dBodyCreate(manager_->World());
  glm::dmat4 pose = AbsolutePose(OwnerObject);
  dMatrix3 r;
  ToOdeRotation(pose, r);
  dBodySetPosition(body_, pose[3].x, pose[3].y, pose[3].z);
  dBodySetRotation(body_, r);
  // The starting pose is kept as ODE stored it, for RemakeBody; later movement does not change it.
  std::memcpy(placedPosition_, dBodyGetPosition(body_), sizeof placedPosition_);
  std::memcpy(placedOrientation_, dBodyGetQuaternion(body_), sizeof placedOrientation_);
  if (!enabled_) dBodyDisable(body_);
  for (auto& e : elements_) {
    e->Geom = CreateDynamicGeom(e.get(), manager_->Space());
    if (e->Geom) AttachGeom(e.get(), body_);
  }
  manager_->RegisterDynamic(this);
}

// The mass is read before the old body goes, and the registration with the manager stays, so the
// order in which Step visits the behaviours is unchanged. Earlier results of Body() become
// invalid, and joints let go of the old body: they must be attached again, for example through
// TODEJointBase::SetEnabled.
void TGLODEDynamic::RemakeBody() {
  if (!manager_ || !body_) return;
  dMass mass;
  dBodyGetMass(body_, &mass);
  for (auto& e : elements_) {
    if (e->Geom) dGeomDestroy(e->Geom);
    e->Geom = nullptr;
  }
  dBodyDestroy(body_);

  body_ = dBodyCreate(manager_->World());
  dBodySetPosition(body_, placedPosition_[0], placedPosition_[1], placedPosition_[2]);
  dBodySetQuaternion(body_, placedOrientation_);
  dBodySetMass(body_, &mass);
  if (!enabled_) dBodyDisable(body_);
  for (auto& e : elements_) {
    e->Geom = CreateDynamicGeom(e.get(), manager_->Space());
    if (e->Geom) AttachGeom(e.get(), body_);
  }
}

// The two directions differ: disabling stops the body but leaves its geoms colliding, while
// enabling also switches on geoms that TakeOutBody turned off.
void TGLODEDynamic::SetEnabled(bool value) {
  enabled_ = value;
  if (!body_) return;
  if (value) {
    dBodyEnable(body_);
    for (auto& e : elements_)
      if (e->Geom) dGeomEnable(e->Geom);
  } else {
    dBodyDisable(body_);
  }
}

namespace physics {

void TakeOutBody(TGLODEDynamic& dynamic) {
  const dBodyID body = dynamic.Body();
  if (!body) return;
  glm::dmat4 pose = dynamic.OwnerObject ? AbsolutePose(dynamic.OwnerObject) : glm::dmat4(1);
  // One non-finite entry anywhere discards the whole matrix, because ODE must not be handed such a
  // value again.
  bool finite = true;
  for (int c = 0; c < 4; ++c)
    for (int r = 0; r < 4; ++r) finite = finite && std::isfinite(pose[c][r]);
  if (!finite) pose = glm::dmat4(1);
  dMatrix3 rotation;
  ToOdeRotation(pose, rotation);
  dBodySetPosition(body, pose[3].x, pose[3].y, pose[3].z);
  dBodySetRotation(body, rotation);
  dBodySetLinearVel(body, 0, 0, 0);
  dBodySetAngularVel(body, 0, 0, 0);
  dBodySetForce(body, 0, 0, 0);
  dBodySetTorque(body, 0, 0, 0);
  // Joined to a body that moves, the engine would switch it on again.
  while (dBodyGetNumJoints(body) > 0) dJointAttach(dBodyGetJoint(body, 0), nullptr, nullptr);
  for (auto& e : dynamic.Elements())
    if (e->Geom) dGeomDisable(e->Geom);
  dynamic.SetEnabled(false);
}

}  // namespace physics

// The element is owned by the behaviour, and the returned pointer stays valid as the list grows.
// If a body exists, the geom is made before the caller can set Position, so a later offset reaches
// it only when the geom is remade. The body's mass is not updated; that takes CalculateMass and
// SetMass.
TODEElementBox* TGLODEDynamic::AddBox(dReal width, dReal height, dReal depth, dReal density) {
  auto box = std::make_unique<TODEElementBox>();
  box->BoxWidth = width;
  box->BoxHeight = height;
  box->BoxDepth = depth;
  box->Density = density;
  if (body_) {
    box->Geom = CreateDynamicGeom(box.get(), manager_->Space());
    AttachGeom(box.get(), body_);
  }
  elements_.push_back(std::move(box));
  return static_cast<TODEElementBox*>(elements_.back().get());
}

TODEElementCylinder* TGLODEDynamic::AddCylinder(dReal radius, dReal length, dReal density) {
  auto cyl = std::make_unique<TODEElementCylinder>();
  cyl->Radius = radius;
  cyl->Length = length;
  cyl->Density = density;
  if (body_) {
    cyl->Geom = CreateDynamicGeom(cyl.get(), manager_->Space());
    AttachGeom(cyl.get(), body_);
  }
  elements_.push_back(std::move(cyl));
  return static_cast<TODEElementCylinder*>(elements_.back().get());
}

// Elements of mass 6 and 2 give 8; without elements the result is zero, which SetMass ignores.
dMass TGLODEDynamic::CalculateMass() const {
  dMass total;
  dMassSetZero(&total);
  for (auto& e : elements_) e->AddMass(total);
  return total;
}

void TGLODEDynamic::SetMass(const dMass& mass) {
  // ODE rejects an empty mass; a body without elements keeps its default one.
  if (body_ && mass.mass > 0) dBodySetMass(body_, &mass);
}

// ODE adds up the forces until the next step uses and clears them, so a lasting push needs a call
// before each step.
void TGLODEDynamic::AddForce(dReal x, dReal y, dReal z) {
  if (body_) dBodyAddForce(body_, x, y, z);
}

void TGLODEDynamic::AlignObject() {
  if (!body_ || !OwnerObject) return;
  glm::dmat4 local = FromOdePose(dBodyGetPosition(body_), dBodyGetRotation(body_));
  // The body's pose is in world space while the owner stores its own relative to the parent: with
  // an unrotated parent at x = 10, a body at x = 12 gives a local x of 2.
  if (TGLBaseSceneObject* parent = OwnerObject->Parent()) local = glm::inverse(AbsolutePose(parent)) * local;
  OwnerObject->Position.SetPoint(static_cast<float>(local[3].x), static_cast<float>(local[3].y),
                                 static_cast<float>(local[3].z));
  OwnerObject->SetRotation(glm::mat3(glm::dmat3(local)));
}

// --- static ------------------------------------------------------------------------------------------

namespace {

// Places a fixed geom at the owner's absolute pose (plus the element's offset).
void PlaceStaticGeom(TODEElementBase* e, const TGLBaseSceneObject* owner) {
  glm::dmat4 pose = AbsolutePose(owner);
  // A plane has no position in ODE, only an equation normal · p = d, so it must not reach the
  // placement calls below. An unrotated owner at z = 5 gives the normal (0, 0, 1) and d = 5.
  if (auto* plane = dynamic_cast<TODEElementPlane*>(e)) {
    glm::dvec3 normal = glm::normalize(glm::dvec3(pose[2]));
    glm::dvec3 point =
        glm::dvec3(pose * glm::dvec4(plane->Position.X, plane->Position.Y, plane->Position.Z, 1));
    dGeomPlaneSetParams(e->Geom, normal.x, normal.y, normal.z, glm::dot(normal, point));
    return;
  }
  // With no body to hang an offset on, the element's offset is turned and moved into world space
  // here.
  glm::dvec4 p = pose * glm::dvec4(e->Position.X, e->Position.Y, e->Position.Z, 1);
  dMatrix3 r;
  ToOdeRotation(pose, r);
  dGeomSetPosition(e->Geom, p.x, p.y, p.z);
  dGeomSetRotation(e->Geom, r);
}

dGeomID CreateStaticGeom(TODEElementBase* e, dSpaceID space) {
  if (auto* box = dynamic_cast<TODEElementBox*>(e))
    return dCreateBox(space, box->BoxWidth, box->BoxHeight, box->BoxDepth);
  // These parameters only fill the call; PlaceStaticGeom overwrites them with the owner's plane.
  if (dynamic_cast<TODEElementPlane*>(e)) return dCreatePlane(space, 0, 0, 1, 0);
  if (auto* cyl = dynamic_cast<TODEElementCylinder*>(e))
    return dCreateCylinder(space, cyl->Radius, cyl->Length);
  return nullptr;
}

}  // namespace

TGLODEStatic::~TGLODEStatic() {
  elements_.clear();
}

// Geoms do not follow an owner that moves later. Passing the same manager again changes nothing;
// setting null and then the manager places them anew.
void TGLODEStatic::SetManager(TGLODEManager* manager) {
  if (manager == manager_) return;
  for (auto& e : elements_) {
    if (e->Geom) dGeomDestroy(e->Geom);
    e->Geom = nullptr;
  }
  manager_ = manager;
  if (!manager_) return;
  for (auto& e : elements_) {
    e->Geom = CreateStaticGeom(e.get(), manager_->Space());
    if (e->Geom) PlaceStaticGeom(e.get(), OwnerObject);
  }
}

TODEElementBox* TGLODEStatic::AddBox(dReal width, dReal height, dReal depth) {
  auto box = std::make_unique<TODEElementBox>();
  box->BoxWidth = width;
  box->BoxHeight = height;
  box->BoxDepth = depth;
  if (manager_) {
    box->Geom = CreateStaticGeom(box.get(), manager_->Space());
    PlaceStaticGeom(box.get(), OwnerObject);
  }
  elements_.push_back(std::move(box));
  return static_cast<TODEElementBox*>(elements_.back().get());
}

TODEElementPlane* TGLODEStatic::AddPlane() {
  auto plane = std::make_unique<TODEElementPlane>();
  if (manager_) {
    plane->Geom = CreateStaticGeom(plane.get(), manager_->Space());
    PlaceStaticGeom(plane.get(), OwnerObject);
  }
  elements_.push_back(std::move(plane));
  return static_cast<TODEElementPlane*>(elements_.back().get());
}
