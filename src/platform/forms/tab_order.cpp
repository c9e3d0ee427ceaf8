/*
 * Picks the control that starts with the keyboard focus by one pass over the form's list.
 */
#include "platform/forms/tab_order.h"

namespace forms {

bool CanTakeFocus(const TControl& control) {
  if (!control.Visible || !control.Enabled) return false;
  // The casts test the actual type, so labels and pictures are passed over.
  return dynamic_cast<const TEdit*>(&control) || dynamic_cast<const TButton*>(&control) ||
         dynamic_cast<const TComboBox*>(&control) || dynamic_cast<const TSpeedButton*>(&control);
}

int FirstInTabOrder(const TForm& form) {
  int first = -1;
  for (int i = 0; i < static_cast<int>(form.Controls.size()); ++i) {
    const TControl* control = form.Controls[i];
    if (!CanTakeFocus(*control)) continue;
    // Strictly less keeps the earlier control on a tie: orders 2, 1, 1 give index 1.
    if (first < 0 || control->TabOrder < form.Controls[first]->TabOrder) first = i;
  }
  return first;
}

}  // namespace forms
