#pragma once
// The asynchronous key state, fed by the window's key events (Windows virtual-key codes): a key counts as
// held while it is down or when it was pressed since the last query of it. Tests set it directly.
#include <array>
#include <cstdint>

class TAsyncKeyState {
 public:
  void KeyDown(uint16_t key);
  void KeyUp(uint16_t key);
  // True while the key is down or if it was pressed since the last query; the query clears the latter.
  bool GetAsyncKeyState(uint16_t key);
  bool IsDown(uint16_t key) const;
  void Clear();

 private:
  std::array<bool, 256> down_{};
  std::array<bool, 256> pressedSince_{};
};

namespace os {

TAsyncKeyState& AsyncKeyState();

}  // namespace os

// Windows virtual-key codes used by the game.
namespace vk {
inline constexpr uint16_t Return = 13, Escape = 27, Left = 37, Up = 38, Right = 39, Down = 40;
inline constexpr uint16_t Add = 107, Subtract = 109;
inline constexpr uint16_t F2 = 113, F3 = 114, F4 = 115, F5 = 116;
}  // namespace vk
