#pragma once

#include <SDL.h>

#include <array>
#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include "display/frameFacts.h"
#include "display/sdlHandles.h"
#include "display/window/Overlay.h"
#include "display/window/distanceHistory.h"
#include "link/LinkProblem.h"
#include "link/linkState.h"

class Displayer;

// The window's opt-in ways of showing the picture, from the command line.
struct WindowOptions {
    bool osd = false;         // the overlay: distance, counters, link state, strip chart
    bool keepAspect = false;  // the picture keeps its aspect ratio, centred between bars
    bool fullscreen = false;  // fullscreen from the start (F11 toggles it in any case)
    bool resizable = false;   // the user may resize the window; the picture follows
};

// What the live window adds to the plain display: the keys (Space freezes the picture, S saves
// the frame on screen, F11 toggles fullscreen, Esc leaves it, Q quits), the picture's
// placement, and the overlay. It keeps the bytes and facts of the frame in each texture slot,
// so that what is saved or frozen is exactly the frame on screen. With no option given and no
// key pressed the window looks and behaves as without it.
class WindowFeatures {
public:
    // Receives the JPEG bytes of the frame on screen and its distance when the user presses S;
    // called on the main thread, so it only hands the bytes on.
    using SnapshotSink = std::function<void(std::vector<unsigned char> bytes, int distance)>;

    WindowFeatures(WindowOptions options, SnapshotSink saveSnapshot, const std::atomic<LinkState>* linkState);
    ~WindowFeatures();
    WindowFeatures(const WindowFeatures&) = delete;
    WindowFeatures& operator=(const WindowFeatures&) = delete;

    // Main thread, once the window and renderer are open and before any conversion: joins the
    // display, applies fullscreen and resizable, opens the overlay and starts its redraw timer.
    void start(Displayer& display);
    // Main thread, once no pass runs any more: stops the redraw timer.
    void stop();
    // Main thread, before start: where the overlay learns why the device does not open.
    void showLinkProblem(const LinkProblem* problem) { linkProblem = problem; }
    // The overlay is drawn: start-up may then draw the window while it waits for the head.
    bool drawsOverlay() const { return overlay != nullptr; }

    // Converting thread, no lock: a frame about to be converted, with what the receiver knew.
    void frameArriving(const std::vector<unsigned char>& frame, const FrameFacts& facts);
    // Converting thread, under textureMutex: the conversion has just made `slot` current.
    void slotBecameCurrent(int slot);

    // Main thread, every event the render loop polls, without the lock. True when the window
    // needs a pass to show the change.
    bool handleEvent(const SDL_Event& event);

    // Main thread inside the pass, under textureMutex. The picture to draw: the frozen one while
    // frozen, else the current slot's.
    SDL_Texture* pictureToShow(SDL_Texture* current) const;
    // False when the picture leaves bars that the pass must clear.
    bool fillsWindow() const { return !options.keepAspect; }
    // Where the picture goes: null to stretch it over the whole window.
    const SDL_Rect* pictureRect(SDL_Renderer* renderer, SDL_Texture* picture);
    // Drawn last, over the picture.
    void drawOverlay(SDL_Renderer* renderer);

    // How often the overlay's counters are taken, and how long after its last drawing the
    // redraw timer's event asks for a pass: a little under the timer's interval of 500 ms, so
    // that no tick is missed for a few milliseconds.
    static constexpr std::chrono::milliseconds countersInterval{400};

    // The SDL event pushed twice a second while the overlay is on, so that its frame rate and
    // "no frame for N s" change while no frame comes; handleEvent asks for a pass on it.
    static Uint32 redrawEventType();

    // Main thread. For the tests.
    bool isFrozen() const { return frozen; }
    const Overlay* overlayShown() const { return overlay.get(); }

private:
    struct KeptFrame {
        std::vector<unsigned char> bytes;
        FrameFacts facts;
    };

    void toggleFreeze();
    void saveFrameOnScreen();
    void toggleFullscreen();
    void leaveFullscreen();
    void quitAsClosed();
    // Under textureMutex: the frame whose picture is on screen.
    const KeptFrame& frameOnScreen() const;

    const WindowOptions options;
    const SnapshotSink saveSnapshot;
    // Written by the receiving thread, read here; atomic. Null: always "streaming".
    const std::atomic<LinkState>* linkState;
    // Written by the thread that opens the device, read by the pass; its own lock. May be null.
    const LinkProblem* linkProblem = nullptr;
    // Set by start on the main thread before any conversion, then only read.
    Displayer* display = nullptr;

    // The frame being converted. Converting thread only.
    KeptFrame arriving;
    // The frame of each texture slot; swapped with `arriving` when a slot becomes current, so no
    // frame is copied twice. Written by the converting thread, read by the main thread; both
    // under textureMutex.
    std::array<KeptFrame, 3> slotFrames;
    // Distances of the received frames and the count of them, and when the last one came. Written
    // by the converting thread, read by the pass; both under textureMutex.
    DistanceHistory history;
    long framesReceived = 0;
    SteadyClock::time_point lastFrameAt = SteadyClock::now();

    // The frozen picture and its frame. Main thread only; the texture is made and destroyed
    // under textureMutex, as it uses the renderer.
    bool frozen = false;
    KeptFrame frozenFrame;
    TexturePtr frozenTexture;

    // Main thread only; drawn under textureMutex.
    std::unique_ptr<Overlay> overlay;
    // What the overlay showed last, when its counters were last taken and when it was last
    // drawn. Main thread only.
    OverlayValues shownValues;
    SteadyClock::time_point countersAt{};
    SteadyClock::time_point lastOverlayAt{};
    SDL_Rect letterbox{};
    SDL_TimerID redrawTimer = 0;
    // Whether the redraw timer may still push its event: set by start before the timer runs,
    // cleared by stop; read by the timer's calls on SDL's timer thread; under redrawMutex.
    std::mutex redrawMutex;
    bool redrawing = false;
    static Uint32 onRedrawTimer(Uint32 interval, void* features);
};
