/*
 * Holds the menu's texts and enabled flags in two lists that grow and clear together, so one index
 * serves both. Clearing leaves the selection alone, so it can point past the end until SetSelected
 * or SelectPrev moves it.
 */
#include "platform/scene/game_menu.h"

#include <algorithm>

void TGLGameMenu::ItemsClear() {
  items_.clear();
  enabled_.clear();
}

void TGLGameMenu::ItemsAdd(const std::string& text) {
  items_.push_back(text);
  enabled_.push_back(true);
}

void TGLGameMenu::SetItem(int index, const std::string& text) {
  if (index >= 0 && index < static_cast<int>(items_.size())) items_[index] = text;
}

bool TGLGameMenu::ItemEnabled(int index) const {
  return index >= 0 && index < static_cast<int>(enabled_.size()) && enabled_[index];
}

void TGLGameMenu::SetItemEnabled(int index, bool enabled) {
  if (index >= 0 && index < static_cast<int>(enabled_.size())) enabled_[index] = enabled;
}

void TGLGameMenu::SetSelected(int index) {
  // Above the last item selects the last; below the first (or an empty list) selects the first place.
  const int last = static_cast<int>(items_.size()) - 1;
  if (index > last) index = last;
  selected_ = index < 0 ? 0 : index;
}

void TGLGameMenu::SelectNext() {
  for (int i = selected_ + 1; i < static_cast<int>(items_.size()); ++i)
    if (enabled_[i]) {
      selected_ = i;
      return;
    }
}

void TGLGameMenu::SelectPrev() {
  // The min covers a selection left past the end: with 5 selected and 3 items, the search starts
  // at index 2.
  for (int i = std::min(selected_, static_cast<int>(items_.size())) - 1; i >= 0; --i)
    if (enabled_[i]) {
      selected_ = i;
      return;
    }
}
