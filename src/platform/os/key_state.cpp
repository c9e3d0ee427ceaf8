/*
 * Keeps two flags per key code, one for the present state and one that remembers a press until it
 * is queried; codes above 255 are ignored.
 */
#include "platform/os/key_state.h"

void TAsyncKeyState::KeyDown(uint16_t key) {
  if (key >= down_.size()) return;
  down_[key] = true;
  pressedSince_[key] = true;
}

void TAsyncKeyState::KeyUp(uint16_t key) {
  if (key >= down_.size()) return;
  // pressedSince_ stays set, so a tap between two queries is still reported once.
  down_[key] = false;
}

bool TAsyncKeyState::GetAsyncKeyState(uint16_t key) {
  if (key >= down_.size()) return false;
  bool result = down_[key] || pressedSince_[key];
  pressedSince_[key] = false;
  return result;
}

bool TAsyncKeyState::IsDown(uint16_t key) const {
  return key < down_.size() && down_[key];
}

void TAsyncKeyState::Clear() {
  down_.fill(false);
  pressedSince_.fill(false);
}

namespace os {

TAsyncKeyState& AsyncKeyState() {
  static TAsyncKeyState state;
  return state;
}

}  // namespace os
