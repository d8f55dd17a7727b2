#include "display/window/textLabel.h"

namespace {
constexpr int padding = 6;
constexpr SDL_Color textColour{255, 255, 255, 255};
constexpr SDL_Color boxColour{70, 70, 70, 255};

// The text blended once onto its opaque box, in the window's pixel format: each pass then copies
// the label row by row, where blending the text's alpha over the picture would cost the
// software renderer several times as much, pixel by pixel.
SurfacePtr boxedText(TTF_Font* font, const std::string& text, int padding) {
    SurfacePtr glyphs(TTF_RenderUTF8_Blended(font, text.c_str(), textColour));
    if (!glyphs) {
        return nullptr;
    }
    SurfacePtr boxed(SDL_CreateRGBSurfaceWithFormat(0, glyphs->w + 2 * padding, glyphs->h + 2 * padding, 32,
                                                    SDL_PIXELFORMAT_RGB888));
    if (!boxed) {
        return nullptr;
    }
    SDL_FillRect(boxed.get(), nullptr, SDL_MapRGB(boxed->format, boxColour.r, boxColour.g, boxColour.b));
    SDL_Rect at{padding, padding, glyphs->w, glyphs->h};
    SDL_BlitSurface(glyphs.get(), nullptr, boxed.get(), &at);
    return boxed;
}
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
            if (SurfacePtr surface = boxedText(font, text, padding)) {
                texture.reset(SDL_CreateTextureFromSurface(renderer, surface.get()));
                width = surface->w;
                height = surface->h;
            }
        }
    }
    if (!texture) {
        return {x, y, 0, 0};
    }
    const SDL_Rect box{x, y, width, height};
    SDL_RenderCopy(renderer, texture.get(), nullptr, &box);
    return box;
}
