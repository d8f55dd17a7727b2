#include "display/window/textLabel.h"

namespace {
constexpr int padding = 6;
constexpr SDL_Color textColour{255, 255, 255, 255};
// Opaque: the software renderer blends a fill pixel by pixel, which cost as much as the rest of
// the overlay together.
constexpr SDL_Color boxColour{70, 70, 70, 255};
}  // namespace

void fillRect(SDL_Renderer* renderer, const SDL_Rect& rect, SDL_Color colour) {
    Uint8 r, g, b, a;
    SDL_BlendMode mode;
    SDL_GetRenderDrawColor(renderer, &r, &g, &b, &a);
    SDL_GetRenderDrawBlendMode(renderer, &mode);
    SDL_SetRenderDrawBlendMode(renderer, colour.a == 255 ? SDL_BLENDMODE_NONE : SDL_BLENDMODE_BLEND);
    SDL_SetRenderDrawColor(renderer, colour.r, colour.g, colour.b, colour.a);
    SDL_RenderFillRect(renderer, &rect);
    SDL_SetRenderDrawColor(renderer, r, g, b, a);
    SDL_SetRenderDrawBlendMode(renderer, mode);
}

SDL_Rect TextLabel::draw(SDL_Renderer* renderer, TTF_Font* font, const std::string& text, int x, int y) {
    if (!rendered || text != shown) {
        rendered = true;
        shown = text;
        texture.reset();
        width = height = 0;
        ++renderCount;
        // An empty text renders nothing (SDL_ttf refuses it): the label then draws nothing.
        if (!text.empty()) {
            SurfacePtr surface(TTF_RenderUTF8_Blended(font, text.c_str(), textColour));
            if (surface) {
                texture.reset(SDL_CreateTextureFromSurface(renderer, surface.get()));
                width = surface->w;
                height = surface->h;
            }
        }
    }
    if (!texture) {
        return {x, y, 0, 0};
    }
    const SDL_Rect box{x, y, width + 2 * padding, height + 2 * padding};
    fillRect(renderer, box, boxColour);
    const SDL_Rect where{x + padding, y + padding, width, height};
    SDL_RenderCopy(renderer, texture.get(), nullptr, &where);
    return box;
}
