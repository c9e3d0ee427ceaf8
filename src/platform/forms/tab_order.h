#pragma once
// Which control of a form takes the keyboard focus when the form is shown: the first one in tab order
// (lowest TabOrder, then list order) that can take it.
#include "platform/forms/controls.h"

namespace forms {

// Edits, buttons, drop-down lists and toggle buttons that are visible and enabled.
bool CanTakeFocus(const TControl& control);
// Index into form.Controls, or -1 when no control can take the focus.
int FirstInTabOrder(const TForm& form);

}  // namespace forms
