#include "sim/collision_order.h"

#include <ode/ode.h>

#include <algorithm>
#include <vector>

#include "platform/physics/ode_behaviours.h"
#include "platform/physics/ode_manager.h"
#include "platform/scene/scene_object.h"

namespace {

void NoContacts(void*, dGeomID, dGeomID) {}

void CollectGeoms(const TGLBaseSceneObject& object, std::vector<dGeomID>& out) {
  for (const auto& behaviour : object.Behaviours)
    if (const auto* ode = dynamic_cast<const TGLODEBehaviour*>(behaviour.get()))
      for (const auto& element : ode->Elements())
        if (element->Geom) out.push_back(element->Geom);
  for (int i = 0; i < object.Count(); ++i) CollectGeoms(*object.Children(i), out);
}

}  // namespace

void PutCollisionOrder(TGLODEManager& manager, TGLBaseSceneObject& root) {
  const dSpaceID space = manager.Space();
  if (!space) return;

  // The space keeps the geometries that moved since its last pass at the front of its list and recomputes
  // only those; a pass with no contact handling leaves none pending, so any order is valid afterwards.
  dSpaceCollide(space, nullptr, &NoContacts);

  std::vector<dGeomID> current;
  const int count = dSpaceGetNumGeoms(space);
  current.reserve(count);
  for (int i = 0; i < count; ++i) current.push_back(dSpaceGetGeom(space, i));

  std::vector<dGeomID> wanted;
  wanted.reserve(count);
  CollectGeoms(root, wanted);
  std::vector<dGeomID> sortedCurrent = current;
  std::sort(sortedCurrent.begin(), sortedCurrent.end());
  std::erase_if(wanted, [&](dGeomID g) { return !std::binary_search(sortedCurrent.begin(), sortedCurrent.end(), g); });
  std::vector<dGeomID> sortedWanted = wanted;
  std::sort(sortedWanted.begin(), sortedWanted.end());
  sortedWanted.erase(std::unique(sortedWanted.begin(), sortedWanted.end()), sortedWanted.end());
  if (sortedWanted.size() != wanted.size()) return;  // a geometry twice in the scene: leave the space alone
  for (dGeomID g : current)
    if (!std::binary_search(sortedWanted.begin(), sortedWanted.end(), g)) wanted.push_back(g);

  // Adding puts a geometry at the front of the list, so add in reverse.
  for (dGeomID g : current) dSpaceRemove(space, g);
  for (auto it = wanted.rbegin(); it != wanted.rend(); ++it) dSpaceAdd(space, *it);
}
