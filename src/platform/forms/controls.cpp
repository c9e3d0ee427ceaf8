#include "platform/forms/controls.h"

#include "platform/os/errors.h"
#include "platform/os/game_paths.h"
#include "platform/os/picture_header.h"

void TImage::LoadFromFile(const std::string& fileName) {
  if (!os::FileExists(fileName))
    throw EInOutError("Cannot open picture file '" + fileName + "': file not found");
  os::CheckPictureFile(fileName);
  PictureFile = fileName;
  ++Revision;
}

void TSpeedButton::Click() {
  if (!Enabled) return;
  // Outside a group a speed button is a plain push button: it does not stay down.
  if (GroupIndex == 0) return;
  if (Down) {
    if (AllowAllUp) Down = false;
    return;
  }
  Down = true;
  for (TSpeedButton* other : Group)
    if (other && other != this && other->GroupIndex == GroupIndex) other->Down = false;
}

void TForm::Close() {
  closeRequested_ = true;
  Visible = false;
}
