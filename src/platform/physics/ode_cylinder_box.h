#pragma once
// Contacts between a barrel (a cylinder) and a beam, a connector or a wall (boxes) across the cylinder's
// axis.
//
// The engine's own cylinder-box test finds nothing once the box's far face lies inside the cylinder: a deck
// beam is 0.05 thick, and a barrel that comes at it faster than about 2 units per second can go from not
// touching to that deep within one 0.025 s step, get no contact at all and fall through a deck that holds.
// This test covers that case: with the cylinder's axis along one of the box's axes (as every barrel and every
// piece lies in the plane of play), both are cut across that axis into a circle and a rectangle, and the
// contact pushes the circle out of the rectangle, back out of the face it came in by.
#include <ode/ode.h>

namespace physics {

// Up to two contacts (one at each end of the overlap along the axis) between `cylinder` and `box`, written to
// `contacts` every `stride` bytes, the normal pointing into the cylinder as the engine's own tests give it
// for (cylinder, box). None when they do not overlap, when the cylinder's axis lies across the box's axes or
// when `maxContacts` is below one.
int CollideCylinderBoxAcrossAxis(dGeomID cylinder, dGeomID box, int maxContacts, dContactGeom* contacts,
                                 int stride);

// The engine's contacts for a pair of geoms, with the test above standing in where the engine finds none
// between a cylinder and a box (either way round).
int CollideGeoms(dGeomID a, dGeomID b, int maxContacts, dContactGeom* contacts, int stride);

}  // namespace physics
