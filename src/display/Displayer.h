#pragma once

#include <SDL.h>

#include <array>
#include <atomic>
#include <mutex>
#include <vector>

#include "display/frameFacts.h"
#include "display/sdlHandles.h"

class StopSignal;
class WindowFeatures;

// The display: one window, its renderer and three texture slots that take turns receiving the
// newest decoded frame. The main thread opens the window and runs the render loop; frames are
// converted into the slots from the receiver's worker thread, so the two meet under
// textureMutex.
//
// Every operation returns 0 on success and 1 on failure; failures are reported through
// SDL_LogError and the program carries on. Only one thread at a time may convert frames.
class Displayer {
public:
    Displayer() = default;
    Displayer(const Displayer&) = delete;
    Displayer& operator=(const Displayer&) = delete;

    // Start-up, main thread: SDL's video subsystem and the window, then its renderer.
    int createWindow();
    int renderWindow();

    // Turns surface into a texture in the slot after the current one, makes that slot current
    // and wakes the render loop. Without a surface (the frame did not decode) the slots stay as
    // they are, so the last good picture stays on show. 0 only if all three slots then hold a
    // texture.
    int textureFromSurface();

    // Event and render loop of the main thread: waits for events and draws only when there is
    // something new to show. Returns once *quit is set or a stop is requested on `stop`, at the
    // latest after the pass that saw the window being closed or the stop.
    int windowLoop(std::atomic<bool>* quit, const StopSignal* stop = nullptr);

    // What one event asks of the window: true when it must be drawn again. A window close sets
    // *quit. Main thread.
    bool dispatchEvent(const SDL_Event& event, std::atomic<bool>* quit);
    // Takes every queued event through dispatchEvent; true when one of them asks for a pass.
    // Also what keeps the window answering while start-up waits. Main thread.
    bool drainEvents(std::atomic<bool>* quit);
    // One pass: the current slot drawn over the whole window and presented, under textureMutex.
    // Main thread.
    void renderPass();

    // Destroys the textures, the renderer and the window and shuts SDL down. Only after
    // windowLoop has returned and no thread converts any more.
    int windowDestroy();

    // One frame on its way to a texture slot: optional raw dump, memory stream, decoding.
    // The frame must stay alive and unchanged until the conversion has finished: it is read in
    // place, never copied.
    int imageFromVector(std::vector<unsigned char>* frame, bool printRaw);
    int createImageSurface();
    int vectorToTexture(std::vector<unsigned char>* frame, bool printRaw);

    // Bench: converts the built-in frames t2, t1, t2, ... into the texture slots without end
    // and without a pause, never returning. It is then the one converting thread.
    void flipThroughTextures();

    // Written once by createWindow on the main thread before any other thread exists.
    SDL_Window* window = nullptr;
    // Written once by renderWindow on the main thread. Every use after that, drawing on the
    // main thread and texture creation on the converting thread, is under textureMutex.
    SDL_Renderer* renderer = nullptr;
    // Stream over the frame being decoded, null outside imageFromVector..createImageSurface.
    // Used only by the converting thread, without a lock.
    SDL_RWops* frameStream = nullptr;
    // Decoded picture waiting to become a texture. Written by createImageSurface, consumed by
    // textureFromSurface (which keeps it for the next frame's decode), both on the converting
    // thread, without a lock.
    SDL_Surface* surface = nullptr;
    // Each slot owns the texture it holds. Written by textureFromSurface on the converting
    // thread, read by the render loop on the main thread; both under textureMutex. The
    // converting thread also reads them without the lock, which is safe because no other
    // thread writes them.
    std::array<SDL_Texture*, 3> textureSlots{};
    // Slot of the newest texture. Written only by textureFromSurface, read by the render loop;
    // both under textureMutex.
    int currentTextureIndex = 0;
    // Guards textureSlots, currentTextureIndex and every use of renderer.
    std::mutex textureMutex;

    // Conversions made so far, the start-up picture's included.
    unsigned conversions() const { return conversionsMade.load(); }
    // The SDL event type that tells the render loop a new slot is current; 0 before createWindow.
    Uint32 newPictureEventType() const { return newPictureEvent; }
    // What the receiver knew of the frame it hands over next; see handedOver.
    void setHandedOver(FrameFacts facts) { handedOver = facts; }
    // The live window's features, or nullptr; see features.
    void setFeatures(WindowFeatures* windowFeatures) { features = windowFeatures; }

private:
    void announceNewPicture();
    // Main thread, in the pass under textureMutex: stretches the current slot's picture straight
    // into the window's surface, as SDL_RenderCopy would stretch its texture there, but with
    // whole rows copied and whole-factor widening; false where the pass is to copy `picture`
    // through the renderer as before (frozen, letterboxed, or a window SDL does not draw into
    // in memory).
    bool stretchIntoWindow(SDL_Texture* picture);

    // The picture decoded last, taken out of its slot, so that the next frame is decoded into it
    // and a stream of frames of one size allocates and clears no new picture. Converting thread
    // only; no slot holds it.
    SurfacePtr keptPicture;
    // The decoded picture of each slot's frame, kept beside the slot's texture for the pass to
    // stretch. Written by textureFromSurface, read by the pass; both under textureMutex.
    std::array<SurfacePtr, 3> slotPictures;
    // Set by renderWindow when the renderer draws into the window's surface in memory, before
    // any other thread exists; then only read.
    bool drawsIntoWindowSurface = false;

    // Conversions made so far. Advanced by textureFromSurface under textureMutex, read by the
    // render loop under the lock; atomic, so that the latency probe may read it outside.
    std::atomic<unsigned> conversionsMade{0};
    // The SDL event type by which a conversion tells the render loop that a new slot is current;
    // 0 (none is pushed) until createWindow has registered it. Written once by createWindow on
    // the main thread before any other thread exists.
    Uint32 newPictureEvent = 0;
    // Set by the conversion that pushes newPictureEvent, cleared by the main thread when it takes
    // that event from the queue; atomic, no lock. A conversion pushes only when it was clear, so
    // at most one such event waits in the queue however fast frames come.
    std::atomic<bool> newPicturePending{false};

    // What the receiver knew of the frame it hands over next. Written by the converting thread
    // right before vectorToTexture, read by it; no lock.
    FrameFacts handedOver;
    // The live window's keys, picture placement and overlay; null without them (the benches,
    // most tests). Set by WindowFeatures::start on the main thread before any conversion,
    // never changed after.
    WindowFeatures* features = nullptr;

    // Conversions shown by the last pass, for the latency probe. Render loop only.
    unsigned presentedConversions = 0;
};
