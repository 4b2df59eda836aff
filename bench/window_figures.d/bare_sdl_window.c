/* The yardstick for the game's window figures: a bare SDL2 program that opens a window the way
 * the game does, clears it and presents at 60 frames a second until it is closed. */
#include <SDL.h>

int main(int argc, char** argv) {
  (void)argc;
  (void)argv;
  if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) return 1;
  SDL_Window* window = SDL_CreateWindow("bare", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, 1280, 720,
                                        SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
  if (!window) return 1;
  SDL_Renderer* r = SDL_CreateRenderer(window, -1, SDL_RENDERER_ACCELERATED | SDL_RENDERER_PRESENTVSYNC);
  if (!r) r = SDL_CreateRenderer(window, -1, SDL_RENDERER_SOFTWARE);
  if (!r) return 1;
  Uint64 freq = SDL_GetPerformanceFrequency(), next = SDL_GetPerformanceCounter();
  for (int open = 1; open;) {
    SDL_Event e;
    while (SDL_PollEvent(&e))
      if (e.type == SDL_QUIT) open = 0;
    SDL_SetRenderDrawColor(r, 191, 230, 255, 255);
    SDL_RenderClear(r);
    SDL_RenderPresent(r);
    next += freq / 60;
    Uint64 now = SDL_GetPerformanceCounter();
    if (next > now) SDL_Delay((Uint32)((next - now) * 1000 / freq));
    else next = now;
  }
  SDL_DestroyRenderer(r);
  SDL_DestroyWindow(window);
  SDL_Quit();
  return 0;
}
