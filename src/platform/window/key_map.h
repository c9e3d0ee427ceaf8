#pragma once
// SDL key events as the Windows virtual-key codes the game's handlers speak.
#include <SDL.h>

#include <cstdint>

// The virtual-key code of a key, or 0 for a key the game has no code for. Letters 65..90 and digits 48..57
// follow the key's symbol on the keyboard layout, as Windows does; F1.. are 112..; arrows 37..40; both Enter
// keys are 13; the numeric keypad has its own codes (digits 96..105, + 107, - 109).
uint16_t VirtualKeyFromSdl(SDL_Keycode key);

// Shift, Alt and Ctrl of SDL's modifier state, and the mouse buttons in SDL's button mask.
struct TShiftState;
TShiftState ShiftStateFromSdl(uint16_t modifiers, uint32_t buttons);
