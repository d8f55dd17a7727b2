#pragma once

#include <SDL.h>
#include <SDL_ttf.h>

#include <string>

#include "display/sdlHandles.h"

// One line of the overlay's text, kept in a texture: rendering TTF text is slow, so the line is
// rendered again only when its text changes. Used under the display lock, like every use of the
// renderer.
class TextLabel {
public:
    // Draws `text` with its top-left corner at (x, y) over a dark box; gives the box drawn.
    SDL_Rect draw(SDL_Renderer* renderer, TTF_Font* font, const std::string& text, int x, int y);

    // Times the text has been rendered, for the tests of "only on a change".
    int renders() const { return renderCount; }

private:
    bool rendered = false;
    std::string shown;
    TexturePtr texture;
    int width = 0;
    int height = 0;
    int renderCount = 0;
};

// A filled rectangle, leaving the renderer's draw colour and blend mode as they were, since the
// render loop clears with the default colour. An opaque colour is filled without blending, which
// the software renderer does many times faster: a blended fill cost as much as the rest of the
// overlay together.
void fillRect(SDL_Renderer* renderer, const SDL_Rect& rect, SDL_Color colour);
