#pragma once
// The editor's building blocks shared with undo and redo.
#include <ode/ode.h>

class TForm1;
class TGLBaseSceneObject;

namespace editor {

// A disabled body with one box element, appended to ConstructionBodies.
void GiveBody(TForm1& f, TGLBaseSceneObject* object, dReal width, dReal height, dReal depth, dReal density);
// The hover highlight rebuilt under the last cursor position, as the next mouse move would.
void RefreshHoverHighlight(TForm1& f);

}  // namespace editor
