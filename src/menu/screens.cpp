/*
 * Builds screenshot paths with a zero-padded number: 12 gives "scshots\0012.bmp".
 */
#include "menu/screens.h"

#include "text/text_format.h"

namespace menu {

std::string ScreenshotName(int n) {
  return "scshots\\" + text::Format("%.4d.bmp", {static_cast<long long>(n)});
}

}  // namespace menu
