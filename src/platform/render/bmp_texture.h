#pragma once
// A BMP file of the game as an OpenGL texture: the one loader for the scene's pictures and the forms' images.
#include <epoxy/gl.h>

#include <string>

struct BmpTexture {
  GLuint Id = 0;  // 0: the picture cannot be read and shows as nothing
  int Width = 0, Height = 0;
};

// How the texture is sampled: a scene picture repeats and has mipmaps; a form's image is drawn at its size.
enum class BmpTextureUse { Scene, FormImage };

// Rows go up top first: texture coordinate t = 0 is the picture's top edge. A damaged header that could make
// the decoder ask for gigabytes, or a file that does not decode, gives no texture.
BmpTexture LoadBmpTexture(const std::string& fileName, BmpTextureUse use);
