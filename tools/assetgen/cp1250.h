#pragma once
// Windows-1250 (Central European) code page: the 8-bit encoding of the game's texts and fonts.

// The Unicode character of a Windows-1250 code, or 0 for the five codes the code page leaves undefined.
char32_t Cp1250ToUnicode(unsigned char code);
