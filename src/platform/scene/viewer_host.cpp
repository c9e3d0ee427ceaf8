/*
 * Default for hosts that don't override saving: ignores the picture and always throws.
 */
#include "platform/os/errors.h"
#include "platform/scene/viewer.h"

void TViewerHost::SaveSnapshot(const TSnapshot&, const std::string& path) {
  throw EInOutError("Cannot save the screenshot \"" + path + "\": no picture writer in this viewer");
}
