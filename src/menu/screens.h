#pragma once
#include <string>

namespace menu {

// "scshots\0001.bmp": the screenshot file of number n, at least four digits, more when needed.
std::string ScreenshotName(int n);

}  // namespace menu
