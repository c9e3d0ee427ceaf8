#pragma once
// The order in which the collision space lists its geometries decides the order of the contacts, and the
// iterative solver's result depends on that order. ODE moves a geometry to the front of the list whenever
// its body moves after a collision pass, so after a run the list reflects that run's history. Putting the
// list into scene order at every run start makes the same construction always play out the same way.
class TGLODEManager;
class TGLBaseSceneObject;

// Lists the manager's geometries in the depth-first order of the scene under root (each object's physics
// elements in order); geometries not found there keep their relative order after them. Computes every
// bounding box first, so the order stays valid for the space's bookkeeping of moved geometries.
void PutCollisionOrder(TGLODEManager& manager, TGLBaseSceneObject& root);
