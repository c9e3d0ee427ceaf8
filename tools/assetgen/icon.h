#pragma once
// The desktop icon: a barrel rolling over a truss bridge at sunset on a rounded tile, drawn at each size the
// icon theme asks for (not scaled down from one picture, so the small one stays sharp), written as PNG.
#include <string>

#include "canvas.h"

Canvas DrawIcon(int size);
void SavePng(const Canvas& canvas, const std::string& path);
