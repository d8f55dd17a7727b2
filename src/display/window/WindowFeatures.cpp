#include "display/window/WindowFeatures.h"

#include "display/Displayer.h"
#include "display/window/linkText.h"
#include "display/window/pictureRect.h"

namespace {
constexpr Uint32 redrawIntervalMs = 500;
}  // namespace

// Runs on SDL's timer thread; pushing to the loop is safe from any thread. SDL_RemoveTimer does
// not wait for a call under way, so stop takes the same lock: once it has, no call is left that
// could reach a display being taken down.
Uint32 WindowFeatures::onRedrawTimer(Uint32 interval, void* features) {
    auto* self = static_cast<WindowFeatures*>(features);
    std::lock_guard<std::mutex> lock(self->redrawMutex);
    if (self->redrawing) {
        self->display->pushToLoop(redrawEventType());
    }
    return interval;
}

Uint32 WindowFeatures::redrawEventType() {
    // A function's static is initialised once even with several threads, so the timer thread gets
    // the number that start registered.
    static const Uint32 type = SDL_RegisterEvents(1);
    return type;
}

WindowFeatures::WindowFeatures(WindowOptions options, SnapshotSink saveSnapshot,
                               const std::atomic<LinkState>* linkState)
    : options(options), saveSnapshot(std::move(saveSnapshot)), linkState(linkState) {}

WindowFeatures::~WindowFeatures() { stop(); }

void WindowFeatures::start(Displayer& shown) {
    display = &shown;
    redrawEventType();  // registered here on the main thread, before the timer pushes one
    if (options.resizable) {
        SDL_SetWindowResizable(display->window, SDL_TRUE);
    }
    if (options.fullscreen) {
        SDL_SetWindowFullscreen(display->window, SDL_WINDOW_FULLSCREEN_DESKTOP);
    }
    if (options.osd) {
        overlay = Overlay::open();
        if (overlay) {
            redrawing = true;
            redrawTimer = SDL_AddTimer(redrawIntervalMs, onRedrawTimer, this);
        }
    }
    display->setFeatures(this);
}

void WindowFeatures::stop() {
    if (redrawTimer != 0) {
        SDL_RemoveTimer(redrawTimer);
        redrawTimer = 0;
    }
    std::lock_guard<std::mutex> lock(redrawMutex);
    redrawing = false;
}

void WindowFeatures::frameArriving(const std::vector<unsigned char>& frame, const FrameFacts& facts) {
    // After a swap this vector is the slot's former one, so assign can reuse its capacity instead
    // of allocating for each frame.
    arriving.bytes.assign(frame.begin(), frame.end());
    arriving.facts = facts;
}

void WindowFeatures::slotBecameCurrent(int slot) {
    std::swap(slotFrames[slot], arriving);
    // A frame with a negative distance is still kept for its slot, but it is neither counted nor
    // charted, and it does not end the silence measured from lastFrameAt.
    if (slotFrames[slot].facts.distance >= 0) {
        lastFrameAt = SteadyClock::now();
        history.add(lastFrameAt, slotFrames[slot].facts.distance);
        ++framesReceived;
    }
}

const WindowFeatures::KeptFrame& WindowFeatures::frameOnScreen() const {
    // The slots go on being refilled during a freeze, so the frozen frame has its own copy.
    return frozen ? frozenFrame : slotFrames[display->currentTextureIndex];
}

SDL_Texture* WindowFeatures::pictureToShow(SDL_Texture* current) const {
    return frozen ? frozenTexture.get() : current;
}

const SDL_Rect* WindowFeatures::pictureRect(SDL_Renderer* renderer, SDL_Texture* picture) {
    if (!options.keepAspect || picture == nullptr) {
        return nullptr;
    }
    int outputWidth = 0, outputHeight = 0, pictureWidth = 0, pictureHeight = 0;
    SDL_GetRendererOutputSize(renderer, &outputWidth, &outputHeight);
    SDL_QueryTexture(picture, nullptr, nullptr, &pictureWidth, &pictureHeight);
    letterbox = letterboxRect(outputWidth, outputHeight, pictureWidth, pictureHeight);
    // This points at a member, so the next call overwrites the rectangle.
    return &letterbox;
}

void WindowFeatures::drawOverlay(SDL_Renderer* renderer) {
    if (!overlay) {
        return;
    }
    const auto now = SteadyClock::now();
    lastOverlayAt = now;
    // The counters and the chart's figures change with every frame, but nobody reads them 30
    // times a second: taken at the redraw timer's pace, their text is rendered a fifteenth as
    // often. The distance and the link's state follow at once.
    if (now - countersAt >= countersInterval) {
        countersAt = now;
        shownValues.framesPerSecond = history.framesInLastSecond(now);
        shownValues.framesReceived = framesReceived;
        shownValues.framesSaved = slotFrames[display->currentTextureIndex].facts.framesSaved;
        shownValues.summary = summaryText(history.summary(now));
    }
    shownValues.distance = frameOnScreen().facts.distance;
    const int silentSeconds =
        static_cast<int>(std::chrono::duration_cast<std::chrono::seconds>(now - lastFrameAt).count());
    shownValues.link = linkText(linkState != nullptr ? linkState->load() : LinkState::streaming,
                                silentSeconds, linkProblem != nullptr ? linkProblem->text() : std::string());
    shownValues.frozen = frozen;
    overlay->draw(renderer, shownValues, history, now);
}
