#include "platform/physics/ode_cylinder_box.h"

#include <cmath>
#include <cstddef>
#include <initializer_list>

namespace {

// How closely the cylinder's axis must follow one of the box's axes (the cosine between them). Pieces and
// barrels lie in the plane of play, give or take the tilt a hard knock leaves for a step.
constexpr dReal kAlongAxis = 0.95;

dReal Dot(const dReal* a, const dReal* b) {
  return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}

// Column `k` of an engine rotation (3 rows of 4): the direction of the geom's local axis k.
void Axis(const dReal* rotation, int k, dReal out[3]) {
  out[0] = rotation[k];
  out[1] = rotation[4 + k];
  out[2] = rotation[8 + k];
}

dContactGeom& At(dContactGeom* contacts, int stride, int index) {
  return *reinterpret_cast<dContactGeom*>(reinterpret_cast<char*>(contacts) +
                                          static_cast<std::ptrdiff_t>(index) * stride);
}

}  // namespace

namespace physics {

int CollideCylinderBoxAcrossAxis(dGeomID cylinder, dGeomID box, int maxContacts, dContactGeom* contacts,
                                 int stride) {
  if (maxContacts < 1) return 0;
  dReal radius = 0, length = 0;
  dGeomCylinderGetParams(cylinder, &radius, &length);
  dVector3 sides;
  dGeomBoxGetLengths(box, sides);

  dReal cylinderAxis[3], boxAxes[3][3];
  Axis(dGeomGetRotation(cylinder), 2, cylinderAxis);  // the engine's cylinders lie along their local z
  const dReal* boxRotation = dGeomGetRotation(box);
  for (int k = 0; k < 3; ++k) Axis(boxRotation, k, boxAxes[k]);
  int along = -1;
  for (int k = 0; k < 3; ++k)
    if (std::fabs(Dot(cylinderAxis, boxAxes[k])) >= kAlongAxis) along = k;
  if (along < 0) return 0;
  const int u = (along + 1) % 3, v = (along + 2) % 3;

  // The cylinder's centre in the box's frame.
  const dReal* boxCentre = dGeomGetPosition(box);
  const dReal* centre = dGeomGetPosition(cylinder);
  const dReal offset[3] = {centre[0] - boxCentre[0], centre[1] - boxCentre[1], centre[2] - boxCentre[2]};
  const dReal cu = Dot(offset, boxAxes[u]), cv = Dot(offset, boxAxes[v]), ca = Dot(offset, boxAxes[along]);
  const dReal hu = sides[u] / 2, hv = sides[v] / 2, ha = sides[along] / 2;

  // Where they overlap along the axis.
  const dReal low = std::fmax(ca - length / 2, -ha), high = std::fmin(ca + length / 2, ha);
  if (!(low < high)) return 0;

  // Across the axis: the circle against the rectangle. Outside it, the normal runs from the rectangle's
  // nearest point to the centre; a centre inside it leaves by the nearest side.
  dReal nu = 0, nv = 0, depth = 0;
  const dReal nearestU = std::fmax(-hu, std::fmin(hu, cu)), nearestV = std::fmax(-hv, std::fmin(hv, cv));
  const dReal du = cu - nearestU, dv = cv - nearestV;
  const dReal distance = std::sqrt(du * du + dv * dv);
  if (distance > 0) {
    if (distance >= radius) return 0;
    nu = du / distance;
    nv = dv / distance;
    depth = radius - distance;
  } else {
    const dReal leftU = hu - std::fabs(cu), leftV = hv - std::fabs(cv);
    if (leftU <= leftV) {
      nu = cu < 0 ? -1 : 1;
      depth = radius + leftU;
    } else {
      nv = cv < 0 ? -1 : 1;
      depth = radius + leftV;
    }
  }

  // Midway through the overlap, at both ends of it along the axis.
  const dReal pointU = cu - nu * (radius - depth / 2), pointV = cv - nv * (radius - depth / 2);
  int count = 0;
  for (const dReal pointA : {low, high}) {
    if (count == maxContacts) break;
    dContactGeom& contact = At(contacts, stride, count++);
    for (int i = 0; i < 3; ++i) {
      contact.pos[i] =
          boxCentre[i] + boxAxes[u][i] * pointU + boxAxes[v][i] * pointV + boxAxes[along][i] * pointA;
      contact.normal[i] = boxAxes[u][i] * nu + boxAxes[v][i] * nv;
    }
    contact.pos[3] = contact.normal[3] = 0;
    contact.depth = depth;
    contact.g1 = cylinder;
    contact.g2 = box;
    contact.side1 = contact.side2 = -1;
  }
  return count;
}

int CollideGeoms(dGeomID a, dGeomID b, int maxContacts, dContactGeom* contacts, int stride) {
  const int found = dCollide(a, b, maxContacts, contacts, stride);
  if (found > 0) return found;
  const int classA = dGeomGetClass(a), classB = dGeomGetClass(b);
  if (classA == dCylinderClass && classB == dBoxClass)
    return CollideCylinderBoxAcrossAxis(a, b, maxContacts, contacts, stride);
  if (classA != dBoxClass || classB != dCylinderClass) return 0;
  const int made = CollideCylinderBoxAcrossAxis(b, a, maxContacts, contacts, stride);
  for (int i = 0; i < made; ++i) {
    dContactGeom& contact = At(contacts, stride, i);
    for (int k = 0; k < 3; ++k) contact.normal[k] = -contact.normal[k];
    contact.g1 = a;
    contact.g2 = b;
  }
  return made;
}

}  // namespace physics
