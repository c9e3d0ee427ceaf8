#pragma once
// The construction-point marker at a level's start: it stands under the pointer from the first frame, not
// where the last level left it until the mouse first moves.
class TForm1;

namespace shell {

// Handles the pointer's present place as a mouse move: the marker and the hover highlight follow it. Nothing
// happens while the place is unknown (no view and no move seen yet).
void MarkPointUnderPointer(TForm1& f);

}  // namespace shell
