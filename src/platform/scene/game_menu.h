#pragma once
// The 3D game menu of the menu scene: a title picture and a list of items, one of them selected.
#include <string>
#include <vector>

#include "platform/scene/scene_object.h"

class TGLBitmapFont;

enum class TGLGameMenuScale { gmsNormal, gms1024x768 };

class TGLGameMenu : public TGLBaseSceneObject {
 public:
  TGLMaterialLibrary* MaterialLibrary = nullptr;
  TGLGameMenuScale MenuScale = TGLGameMenuScale::gms1024x768;
  int Spacing = 8;
  TGLBitmapFont* Font = nullptr;
  std::string TitleMaterialName;
  float TitleWidth = 0, TitleHeight = 0;
  TColor BackColor{0.9f, 0.9f, 0.9f, 1};
  TColor InactiveColor{0, 0, 0, 1};
  TColor ActiveColor{1, 0.25f, 0, 1};

  const std::vector<std::string>& Items() const { return items_; }
  void ItemsClear();
  void ItemsAdd(const std::string& text);
  void SetItem(int index, const std::string& text);
  bool ItemEnabled(int index) const;
  void SetItemEnabled(int index, bool enabled);

  int Selected() const { return selected_; }
  // A value above the last index selects the last item.
  void SetSelected(int index);
  // Next or previous enabled item; nothing at the end of the list (no wrap-around).
  void SelectNext();
  void SelectPrev();

 private:
  std::vector<std::string> items_;
  std::vector<bool> enabled_;
  int selected_ = 0;
};
