#pragma once
// The title picture of the menu (GLHUDSprite1) as designed for the 1024-pixel reference screen. Start scales
// it from these, so pressing Start again after a failed Start does not scale it twice.
struct TitlePictureDesign {
  static constexpr float Width = 300;
  static constexpr float Height = 115;
  static constexpr float X = 858;
  static constexpr float Y = 694;
};
