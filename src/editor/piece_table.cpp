/*
 * Stores pieces in reusable slots and hands out handles that pair a slot's index with its
 * revision. A separate list keeps the order of adding, which slot reuse does not disturb. Lookups
 * go through the handle check, so a removed piece's handle finds nothing.
 */
#include "editor/piece_table.h"

#include <algorithm>
#include <utility>

#include "platform/scene/scene_object.h"

namespace editor {

PieceHandle PieceTable::Add(const Piece& piece) {
  int32_t index;
  if (free_.empty()) {
    index = static_cast<int32_t>(slots_.size());
    slots_.emplace_back();
  } else {
    index = free_.back();
    free_.pop_back();
  }
  Slot& slot = slots_[index];
  slot.Value = piece;
  slot.Live = true;
  const PieceHandle handle{index, slot.Revision};
  order_.push_back(handle);
  return handle;
}

void PieceTable::Remove(PieceHandle handle) {
  if (Find(handle) == nullptr) return;
  Slot& slot = slots_[handle.Index];
  slot.Value = Piece{};
  slot.Live = false;
  // Handle {3, 5} stops matching once slot 3 is at revision 6, even when a new piece lives there.
  slot.Revision += 1;
  free_.push_back(handle.Index);
  std::erase(order_, handle);
}

Piece* PieceTable::Find(PieceHandle handle) {
  return const_cast<Piece*>(std::as_const(*this).Find(handle));
}

const Piece* PieceTable::Find(PieceHandle handle) const {
  if (handle.Index < 0 || handle.Index >= static_cast<int32_t>(slots_.size())) return nullptr;
  const Slot& slot = slots_[handle.Index];
  return slot.Live && slot.Revision == handle.Revision ? &slot.Value : nullptr;
}

PieceHandle PieceTable::HandleOf(const TGLBaseSceneObject* object) const {
  if (object == nullptr) return {};
  for (const PieceHandle handle : order_)
    if (slots_[handle.Index].Value.Cube == object) return handle;
  return {};
}

void PieceTable::Clear() {
  // Loops over a copy because Remove erases from order_. The slots and their revisions stay, so
  // handles from before the clearing remain dead.
  for (const PieceHandle handle : std::vector<PieceHandle>(order_)) Remove(handle);
}

}  // namespace editor
