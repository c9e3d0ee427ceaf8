#pragma once
// Language texts used as format patterns (LEVELDONE1, GAMEDONE).
#include <initializer_list>
#include <string>

#include "text/text_format.h"

namespace text {

// Format, except that a text that does not fit its arguments is shown as it stands: a slip in a language file
// never costs the player a dialog.
std::string FormatLanguageText(const std::string& pattern, std::initializer_list<FormatArg> args);

}  // namespace text
