// What filling a 1024 x 768 window costs the software renderer, one way at a time: processor time per frame
// (all threads) of frames that clear and then draw one full-screen picture in the given way, swapped like the
// game's. Not part of the game: it tells which ways of drawing the background and copying pictures are cheap.
//   cc -O2 -o fill_probe bench/fill_probe.c $(pkg-config --cflags --libs sdl2 epoxy) && ./fill_probe
#include <SDL.h>
#include <epoxy/gl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>

// Measures a table of drawing methods against each other by running numbered modes through one
// frame loop and printing the cheapest processor time found for each. The setup in main builds the
// window, two vertex arrays, textures in several formats and filters, and three framebuffers. The
// loop then picks a program, texture and target from the mode number, draws or blits, and swaps.
// GL state is shared by all modes, so each frame starts by resetting what an earlier mode may have
// changed. The mode number is also the index into the printed names, so names and mode tests must
// change together.
enum { W = 1024, H = 768, TW = 512, TH = 384 };

// Counts the processor time of the whole process, so rasteriser threads running inside it are
// included and the sum can grow faster than real time. Time spent asleep adds nothing. Only
// differences between two calls mean anything.
static double Cpu(void) {
  struct timespec t;
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return t.tv_sec + t.tv_nsec / 1e9;
}

// Builds a program from a vertex and a fragment shader, compiling them in that order. A shader
// that does not compile prints its log and ends the process, so callers need no check for that
// case. It needs a current GL context.
static GLuint Program(const char* vs, const char* fs) {
  GLuint p = glCreateProgram();
  const char* src[2] = {vs, fs};
  GLenum kind[2] = {GL_VERTEX_SHADER, GL_FRAGMENT_SHADER};
  for (int i = 0; i < 2; ++i) {
    GLuint s = glCreateShader(kind[i]);
    glShaderSource(s, 1, &src[i], NULL);
    glCompileShader(s);
    GLint ok = 0;
    glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
    if (!ok) {
      char log[2000];
      glGetShaderInfoLog(s, sizeof log, NULL, log);
      fprintf(stderr, "%s\n", log);
      exit(1);
    }
    glAttachShader(p, s);
  }
  glLinkProgram(p);
  return p;
}

// The texture coordinate comes from the unscaled position: -1 becomes 0 and 1 becomes 1, so the
// whole picture spans the quad whatever uScale is. Depth 0.5 in clip space becomes 0.75 with the
// default depth range, which passes the default less-than test against a buffer cleared to 1.
static const char* kQuadVs =
    "#version 330 core\n"
    "layout(location=0) in vec2 aPos;\n"
    "uniform float uScale;\n"
    "out vec2 vUV; out vec3 vLight;\n"
    "void main() { vUV = aPos * 0.5 + 0.5; vLight = vec3(0.8 + 0.1 * aPos.x, 0.9, 1.0);\n"
    "  gl_Position = vec4(aPos * uScale, 0.5, 1.0); }\n";
static const char* kColourFs =
    "#version 330 core\nout vec4 o; void main() { o = vec4(0.2, 0.4, 0.6, 1.0); }\n";
// The sampler is never assigned in main. Uniforms start at 0, so it reads texture unit 0, the
// default active unit on which the textures are bound.
static const char* kTexFs =
    "#version 330 core\nin vec2 vUV; uniform sampler2D t; out vec4 o; void main() { o = texture(t, vUV); }\n";
// Adds interpolated light and a multiply to each texture read. At the middle of the screen red is
// scaled by 0.1 + 0.8 * 0.9 = 0.82, at the left edge by 0.73 and at the right by 0.91.
static const char* kLitTexFs =
    "#version 330 core\nin vec2 vUV; in vec3 vLight; uniform sampler2D t; out vec4 o;\n"
    "void main() { o = vec4(0.1 + vLight * 0.9, 1.0) * texture(t, vUV); }\n";
static const char* kLineVs =
    "#version 330 core\nlayout(location=0) in vec2 aPos; void main() { gl_Position = vec4(aPos, 0.0, 1.0); "
    "}\n";
// Alpha 0.5 has an effect only with blending on; the line modes then darken what is below to half
// its value.
static const char* kLineFs = "#version 330 core\nout vec4 o; void main() { o = vec4(0.0, 0.0, 0.0, 0.5); }\n";

int main(int argc, char** argv) {
  (void)argc;
  (void)argv;
  SDL_Init(SDL_INIT_VIDEO);
  // The attributes must be set before the window and context are created, since they are read at
  // that point.
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
  SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
  SDL_Window* win = SDL_CreateWindow("fill", 0, 0, W, H, SDL_WINDOW_OPENGL);
  SDL_GLContext ctx = SDL_GL_CreateContext(win);
  SDL_GL_MakeCurrent(win, ctx);
  // No waiting for the display's refresh on swap. The setting belongs to the current context, so
  // it follows SDL_GL_MakeCurrent.
  SDL_GL_SetSwapInterval(0);
  // Shows which renderer was really measured; figures from a hardware driver would not answer the
  // question about software drawing.
  printf("%s\n", (const char*)glGetString(GL_RENDERER));

  GLuint vao, vbo;
  glGenVertexArrays(1, &vao);
  // A core profile context draws nothing without a bound vertex array. This one remembers the
  // quad's buffer and layout, lineVao those of the lines, so the loop switches geometry with one
  // bind.
  glBindVertexArray(vao);
  glGenBuffers(1, &vbo);
  glBindBuffer(GL_ARRAY_BUFFER, vbo);
  // Four corners in triangle strip order, covering clip space exactly from -1 to 1.
  float quad[] = {-1, -1, 1, -1, -1, 1, 1, 1};
  glBufferData(GL_ARRAY_BUFFER, sizeof quad, quad, GL_STATIC_DRAW);
  glEnableVertexAttribArray(0);
  glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 0, 0);
  GLuint lineVao, lineVbo;
  glGenVertexArrays(1, &lineVao);
  glBindVertexArray(lineVao);
  glGenBuffers(1, &lineVbo);
  glBindBuffer(GL_ARRAY_BUFFER, lineVbo);
  // 53 vertical and 53 horizontal lines, each with two points of two floats. The array size and
  // the two loop limits must agree.
  float lines[106 * 4];
  int nl = 0;
  for (int i = 0; i < 53; ++i, ++nl) {
    // Spreads the lines evenly with both edges included: i = 0 gives -1, 26 gives 0 and 52 gives
    // 1.
    float x = -1 + 2.0f * i / 52;
    float* l = &lines[nl * 4];
    l[0] = x, l[1] = -1, l[2] = x, l[3] = 1;
  }
  for (int i = 0; i < 53; ++i, ++nl) {
    float y = -1 + 2.0f * i / 52;
    float* l = &lines[nl * 4];
    l[0] = -1, l[1] = y, l[2] = 1, l[3] = y;
  }
  glBufferData(GL_ARRAY_BUFFER, sizeof lines, lines, GL_STATIC_DRAW);
  glEnableVertexAttribArray(0);
  glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 0, 0);

  unsigned* pixels = malloc(TW * TH * 4);
  // Fills the picture with varied opaque colours. The product wraps at 32 bits and the shift
  // clears the top byte, leaving room for alpha: i = 1 gives 0x9E3779B1, shifted 0x9E3779, stored
  // as 0xFF9E3779.
  for (int i = 0; i < TW * TH; ++i) pixels[i] = 0xff000000u | (unsigned)(i * 2654435761u >> 8);
  GLuint texMip, texBase, texBgra;
  glGenTextures(1, &texMip);
  glBindTexture(GL_TEXTURE_2D, texMip);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, TW, TH, 0, GL_RGBA, GL_UNSIGNED_BYTE, pixels);
  glGenerateMipmap(GL_TEXTURE_2D);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_NEAREST);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glGenTextures(1, &texBase);
  glBindTexture(GL_TEXTURE_2D, texBase);
  // Declares level 0 to be the last one, so the texture is complete without a mipmap chain.
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, TW, TH, 0, GL_RGBA, GL_UNSIGNED_BYTE, pixels);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  glGenTextures(1, &texBgra);
  glBindTexture(GL_TEXTURE_2D, texBgra);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
  // Takes the same bytes as the RGBA textures but reads them as blue first, so red and blue trade
  // places on screen. That does not matter here, as only the cost of the layout is compared.
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, TW, TH, 0, GL_BGRA, GL_UNSIGNED_BYTE, pixels);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  // A picture of the window's own size, so that a full-screen quad shows one texel per pixel with
  // no scaling.
  unsigned* big = malloc(W * H * 4);
  for (int i = 0; i < W * H; ++i) big[i] = 0xff000000u | (unsigned)(i * 2654435761u >> 8);
  GLuint texBig, texBigMip, texNear;
  glGenTextures(1, &texBig);
  glBindTexture(GL_TEXTURE_2D, texBig);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, W, H, 0, GL_RGBA, GL_UNSIGNED_BYTE, big);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
  glGenTextures(1, &texBigMip);
  glBindTexture(GL_TEXTURE_2D, texBigMip);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, W, H, 0, GL_RGBA, GL_UNSIGNED_BYTE, big);
  glGenerateMipmap(GL_TEXTURE_2D);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST_MIPMAP_NEAREST);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
  // The small picture again with nearest filtering: on the full window each texel covers 2 x 2
  // pixels.
  glGenTextures(1, &texNear);
  glBindTexture(GL_TEXTURE_2D, texNear);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, TW, TH, 0, GL_RGBA, GL_UNSIGNED_BYTE, pixels);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
  // Two equal BGRA pictures of window size that differ only in filter, to show what linear
  // filtering costs when nothing is scaled.
  GLuint texBigB, texBigL;
  glGenTextures(1, &texBigB);
  glBindTexture(GL_TEXTURE_2D, texBigB);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, W, H, 0, GL_BGRA, GL_UNSIGNED_BYTE, big);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  glGenTextures(1, &texBigL);
  glBindTexture(GL_TEXTURE_2D, texBigL);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, W, H, 0, GL_BGRA, GL_UNSIGNED_BYTE, big);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  // Framebuffers: the small picture (source of scaled blits) and a whole frame (source of 1:1 copies).
  GLuint fbSmall, fbFull, texFull;
  glGenFramebuffers(1, &fbSmall);
  glBindFramebuffer(GL_FRAMEBUFFER, fbSmall);
  // Attaches the small BGRA texture itself, so the scaled blits read the same storage that the
  // textured modes sample.
  glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texBgra, 0);
  glGenTextures(1, &texFull);
  glBindTexture(GL_TEXTURE_2D, texFull);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
  // Passing NULL allocates the storage without filling it; the clear below gives it defined
  // contents. The frame loop never clears this framebuffer again, so it keeps what the last mode
  // drew there.
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, W, H, 0, GL_BGRA, GL_UNSIGNED_BYTE, NULL);
  glGenFramebuffers(1, &fbFull);
  glBindFramebuffer(GL_FRAMEBUFFER, fbFull);
  glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texFull, 0);
  glClearColor(0.3f, 0.3f, 0.3f, 1);
  glClear(GL_COLOR_BUFFER_BIT);
  GLuint fbDepth, texDepthColour, rbDepth;
  glGenTextures(1, &texDepthColour);
  glBindTexture(GL_TEXTURE_2D, texDepthColour);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, W, H, 0, GL_BGRA, GL_UNSIGNED_BYTE, NULL);
  glGenRenderbuffers(1, &rbDepth);
  glBindRenderbuffer(GL_RENDERBUFFER, rbDepth);
  GLint depthBits = 0, stencilBits = 0;
  // The size queries below ask about the bound framebuffer, so the window has to be bound first;
  // GL_DEPTH and GL_STENCIL are names valid for the window only.
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  glGetFramebufferAttachmentParameteriv(GL_FRAMEBUFFER, GL_DEPTH, GL_FRAMEBUFFER_ATTACHMENT_DEPTH_SIZE,
                                        &depthBits);
  glGetFramebufferAttachmentParameteriv(GL_FRAMEBUFFER, GL_STENCIL, GL_FRAMEBUFFER_ATTACHMENT_STENCIL_SIZE,
                                        &stencilBits);
  printf("window depth %d stencil %d\n", depthBits, stencilBits);
  // A depth blit is refused unless source and destination depth formats match, so the format
  // follows what the window reported. Any stencil bits choose the packed format, 32 depth bits
  // without stencil the 32-bit one, and everything else 24 bits.
  glRenderbufferStorage(GL_RENDERBUFFER,
                        stencilBits       ? GL_DEPTH24_STENCIL8
                        : depthBits == 32 ? GL_DEPTH_COMPONENT32
                                          : GL_DEPTH_COMPONENT24,
                        W, H);
  glGenFramebuffers(1, &fbDepth);
  glBindFramebuffer(GL_FRAMEBUFFER, fbDepth);
  glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texDepthColour, 0);
  // The packed format is attached to the combined point, the depth-only formats to the depth
  // point.
  glFramebufferRenderbuffer(GL_FRAMEBUFFER, stencilBits ? GL_DEPTH_STENCIL_ATTACHMENT : GL_DEPTH_ATTACHMENT,
                            GL_RENDERBUFFER, rbDepth);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  glBindFramebuffer(GL_FRAMEBUFFER, 0);

  GLuint colour = Program(kQuadVs, kColourFs), tex = Program(kQuadVs, kTexFs),
         lit = Program(kQuadVs, kLitTexFs), line = Program(kLineVs, kLineFs);
  // The position in this list is the mode number tested in the loop. Inserting a name in the
  // middle shifts all modes after it.
  const char* names[] = {"clear only",
                         "colour quad, no depth",
                         "colour quad, depth test+write",
                         "lit textured, mipmapped, depth (as the game's background)",
                         "lit textured, one level, no depth",
                         "plain textured, one level RGBA, no depth",
                         "plain textured, one level BGRA, no depth",
                         "plain textured BGRA, depth test+write",
                         "scaled blit 512x384 -> 1024x768, linear",
                         "scaled blit 512x384 -> 1000x750, linear",
                         "1:1 blit of a whole frame (flipped, top-first source)",
                         "1:1 blit of a whole frame (not flipped)",
                         "106 grid lines, blended, depth test",
                         "106 grid lines, blended, no depth",
                         "colour-only frame: plain textured BGRA, then 1:1 copy out",
                         "colour-only frame: plain textured RGBA mipmapped, then copy out",
                         "colour-only frame: lit textured one level, then copy out",
                         "colour-only frame: textured 1000x750 at (7,9), then copy out",
                         "colour-only frame: only the 1:1 copy out",
                         "plain textured 1024x768 nearest, one level, no depth",
                         "plain textured 1024x768 nearest-mipmap-nearest, no depth",
                         "plain textured 1024x768 nearest, depth test+write",
                         "lit textured 1024x768 nearest, depth test+write",
                         "plain textured 512x384 nearest, magnified, no depth",
                         "colour-only frame: textured 1024x768 nearest 1:1, then copy out",
                         "colour-only frame: textured 1024x768 linear 1:1, then copy out",
                         "1:1 blit of colour and depth into the window (flipped, top-first source)",
                         "1:1 blit of depth only into the window (flipped, top-first source)"};
  const int modes = sizeof names / sizeof names[0];
  // Room for 64 modes; the list above must not outgrow it. The huge starting value makes the first
  // measurement replace it.
  double best[64];
  for (int i = 0; i < 64; ++i) best[i] = 1e9;
  // Every round runs through all modes, so a disturbance on the machine tends to hit one round of
  // a mode rather than all three, and the lowest figure is kept.
  for (int round = 0; round < 3; ++round)
    for (int mode = 0; mode < modes; ++mode) {
      double start = 0;
      int frames = 0;
      for (int f = 0; f < 160; ++f) {
        // The first 30 frames warm up caches and driver and are not timed, which leaves 130
        // measured frames.
        if (f == 30) start = Cpu();
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        glViewport(0, 0, W, H);
        glDisable(GL_DEPTH_TEST);
        glDisable(GL_BLEND);
        // Must come before the clear: the line modes leave depth writes off, and glClear obeys
        // that mask, so the old depth would otherwise survive.
        glDepthMask(GL_TRUE);
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        glBindVertexArray(vao);
        // Zero means no quad is drawn and no texture is bound; the modes that only clear, blit or
        // draw lines leave p at 0.
        GLuint p = 0, t = 0;
        int depth = 0;
        switch (mode) {
          case 1:
            p = colour;
            break;
          case 2:
            p = colour, depth = 1;
            break;
          case 3:
            p = lit, t = texMip, depth = 1;
            break;
          case 4:
            p = lit, t = texBase;
            break;
          case 5:
            p = tex, t = texBase;
            break;
          case 6:
            p = tex, t = texBgra;
            break;
          case 7:
            p = tex, t = texBgra, depth = 1;
            break;
          default:
            break;
        }
        if (mode == 24 || mode == 25) {
          // From here the quad goes to the offscreen frame, which has no depth attachment. The
          // window was already cleared above, so that cost is part of these modes too.
          glBindFramebuffer(GL_FRAMEBUFFER, fbFull);
          p = tex, t = mode == 24 ? texBigB : texBigL;
        }
        if (mode >= 19 && mode < 24) {
          p = tex, t = mode == 20 ? texBigMip : texBig;
          if (mode == 21) depth = 1;
          // Replaces the plain program chosen just above; mode 23 likewise replaces the texture.
          if (mode == 22) p = lit, depth = 1;
          if (mode == 23) t = texNear;
        }
        if (mode >= 14 && mode < 19) {
          glBindFramebuffer(GL_FRAMEBUFFER, fbFull);
          if (mode == 14 || mode == 17) p = tex, t = texBgra;
          if (mode == 15) p = tex, t = texMip;
          if (mode == 16) p = lit, t = texBase;
          // Shrinks the quad by viewport, not by uScale, covering x from 7 to 1007 and y from 9 to
          // 759.
          if (mode == 17) glViewport(7, 9, 1000, 750);
        }
        if (p) {
          glUseProgram(p);
          // An unset uniform is 0, which would collapse the quad to a point and make the mode look
          // almost free.
          glUniform1f(glGetUniformLocation(p, "uScale"), 1.0f);
          if (t) glBindTexture(GL_TEXTURE_2D, t);
          // With the test disabled GL also skips depth writes, so this single switch turns on
          // both.
          if (depth) glEnable(GL_DEPTH_TEST);
          glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
        }
        if (mode == 8 || mode == 9) {
          // Only the read side is rebound; the window stays the draw target from the start of the
          // frame.
          glBindFramebuffer(GL_READ_FRAMEBUFFER, fbSmall);
          int w = mode == 8 ? W : 1000, h = mode == 8 ? H : 750;
          glBlitFramebuffer(0, 0, TW, TH, 7, 9, 7 + w, 9 + h, GL_COLOR_BUFFER_BIT, GL_LINEAR);
        }
        if (mode == 10 || mode == 11) {
          glBindFramebuffer(GL_READ_FRAMEBUFFER, fbFull);
          if (mode == 10)
            glBlitFramebuffer(0, H, W, 0, 0, 0, W, H, GL_COLOR_BUFFER_BIT, GL_NEAREST);
          else
            glBlitFramebuffer(0, 0, W, H, 0, 0, W, H, GL_COLOR_BUFFER_BIT, GL_NEAREST);
        }
        if (mode == 26 || mode == 27) {
          glBindFramebuffer(GL_READ_FRAMEBUFFER, fbDepth);
          // GL accepts only nearest filtering when depth is among the copied buffers.
          glBlitFramebuffer(0, H, W, 0, 0, 0, W, H,
                            (mode == 26 ? GL_COLOR_BUFFER_BIT : 0) | GL_DEPTH_BUFFER_BIT, GL_NEAREST);
        }
        if (mode == 12 || mode == 13) {
          glUseProgram(line);
          glBindVertexArray(lineVao);
          if (mode == 12) glEnable(GL_DEPTH_TEST);
          // Lines are tested against depth but do not write it.
          glDepthMask(GL_FALSE);
          glEnable(GL_BLEND);
          glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
          glDrawArrays(GL_LINES, 0, nl * 2);
        }
        if ((mode >= 14 && mode < 19) || mode >= 24) {
          glViewport(0, 0, W, H);
          glBindFramebuffer(GL_READ_FRAMEBUFFER, fbFull);
          // The modes that drew offscreen still have fbFull as draw target; without this the copy
          // would go from that frame onto itself.
          glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
          glBlitFramebuffer(0, H, W, 0, 0, 0, W, H, GL_COLOR_BUFFER_BIT, GL_NEAREST);
        }
        // The error is fetched on every frame but reported on one, so leftovers from setup or the
        // previous mode are drained during warm-up and a refused mode prints once per round
        // instead of 160 times.
        if (glGetError() != GL_NO_ERROR && f == 31) printf("(mode %d: the driver refused)\n", mode);
        SDL_GL_SwapWindow(win);
        if (f >= 30) ++frames;
      }
      // Average over the measured frames: 0.65 s of processor time over 130 frames is 5.00 ms.
      double ms = (Cpu() - start) / frames * 1000;
      if (ms < best[mode]) best[mode] = ms;
    }
  for (int mode = 0; mode < modes; ++mode) printf("%-66s %6.2f ms\n", names[mode], best[mode]);
  SDL_Quit();
  return 0;
}
