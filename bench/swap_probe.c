/* Preloaded into the real game by benchmark_table.sh to time its start-up from outside, without game code:
 * wraps SDL_GL_SwapWindow and appends "<seconds since the epoch> <width> <height>" to the file named by
 * DT_SWAP_PROBE_LOG when a window shows its first frame (the launcher's, then the full-screen view's). */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <stdio.h>
#include <stdlib.h>
#include <time.h>

typedef struct SDL_Window SDL_Window;
/* Resolved from the game's own SDL library when the probe is loaded. */
extern void SDL_GetWindowSize(SDL_Window* window, int* w, int* h);

void SDL_GL_SwapWindow(SDL_Window* window) {
  static void (*real)(SDL_Window*) = NULL;
  static SDL_Window* seen[16];
  static int count = 0;
  if (!real) real = (void (*)(SDL_Window*))dlsym(RTLD_NEXT, "SDL_GL_SwapWindow");
  real(window);

  for (int i = 0; i < count; ++i)
    if (seen[i] == window) return;
  if (count < 16) seen[count++] = window;
  struct timespec now;
  clock_gettime(CLOCK_REALTIME, &now);
  int w = 0, h = 0;
  SDL_GetWindowSize(window, &w, &h);
  const char* path = getenv("DT_SWAP_PROBE_LOG");
  FILE* log = path ? fopen(path, "a") : NULL;
  if (!log) return;
  fprintf(log, "%lld.%09ld %d %d\n", (long long)now.tv_sec, now.tv_nsec, w, h);
  fclose(log);
}
