#pragma once

#include <SDL.h>

#include <array>
#include <atomic>
#include <mutex>
#include <vector>

#include "display/LoopWake.h"
#include "display/StreamingDecoder.h"
#include "display/frameFacts.h"
#include "display/sdlHandles.h"

class StopSignal;
class WindowFeatures;

// Everything the viewer puts on screen. Decoding is slow and drawing must not wait for it, so
// the worker decodes each frame on its own thread and only the upload into one of three
// rotating textures meets the main thread's drawing, under textureMutex.
//
// The int results (0 good, 1 failed) are there for the log, not for the callers: a failure is
// already on SDL_LogError, and a viewer that lost one picture should go on to the next one.
// The decoding state has no lock, so conversions come from one thread at a time.
class Displayer {
public:
    Displayer() = default;
    Displayer(const Displayer&) = delete;
    Displayer& operator=(const Displayer&) = delete;

    // Start-up, main thread: SDL's video subsystem and the window, then its renderer.
    int createWindow();
    int renderWindow();

    // Puts the decoded picture in the oldest slot and makes it the one drawn, then wakes the
    // render loop. On the software renderer the picture was decoded into that slot's texture
    // and needs no copy; otherwise a texture of its size and format is written over in place,
    // and a new one takes the slot for any other. A frame that did not decode leaves the
    // textures alone, so the last good picture stays up instead of a blank window. Reports 1
    // while any of the three holds no texture: before the third upload, or after one whose
    // creation failed.
    int textureFromSurface();

    // Event and render loop of the main thread: waits for events and draws only when there is
    // something new to show. Returns once *quit is set or a stop is requested on the stop signal
    // given, at the latest after the pass that saw the window being closed or the stop.
    int windowLoop(std::atomic<bool>* quit);

    // What one event asks of the window: true when it must be drawn again. A window close
    // requests the stop given, which sets its flag (the `quit` of windowLoop) and wakes every
    // other wait; without a stop signal it sets *quit itself. Main thread.
    bool dispatchEvent(const SDL_Event& event, std::atomic<bool>* quit);
    // Takes every queued event through dispatchEvent; true when one of them asks for a pass.
    // Also what keeps the window answering while start-up waits. Main thread.
    bool drainEvents(std::atomic<bool>* quit);
    // One pass: the current slot drawn over the whole window and presented, under textureMutex.
    // Main thread.
    void renderPass();

    // Releases what createWindow and the conversions made, and SDL itself. A converting thread
    // still running would upload into a freed renderer, so this waits for the end of
    // windowLoop and of every conversion.
    int windowDestroy();

    // One frame on its way to a texture: the dump when asked for, a stream over its bytes, the
    // decode. Copying 4 MiB frames would cost more than decoding them, so the stream reads the
    // caller's vector where it is: the caller keeps it alive and untouched until the call ends.
    int imageFromVector(std::vector<unsigned char>* frame, bool printRaw);
    int createImageSurface();
    int vectorToTexture(std::vector<unsigned char>* frame, bool printRaw);
    // The frame being received, as far as it has come (`whole` once its end marker is in):
    // decoded as far as it goes, so that its conversion finds most of the work done. Only a
    // conversion of these very bytes uses it. Converting thread, which is also the receiving one.
    void decodeAhead(const std::vector<unsigned char>& frameSoFar, bool whole = false);

    // Bench: keeps the upload path busy with the two built-in frames in turn, for watching
    // tearing and throughput. It never returns and takes the decoding state for itself, so
    // nothing else may convert while it runs.
    void flipThroughTextures();

    // Written once by createWindow on the main thread before any other thread exists.
    SDL_Window* window = nullptr;
    // Written once by renderWindow on the main thread. Every use after that, drawing on the
    // main thread and texture creation on the converting thread, is under textureMutex.
    SDL_Renderer* renderer = nullptr;
    // Hands the frame's bytes to the decoder; lives from imageFromVector to the decode in
    // createImageSurface, null otherwise. Converting thread only, without a lock.
    SDL_RWops* frameStream = nullptr;
    // The decode's result, kept only until textureFromSurface hands it to its slot (uploading
    // it, unless it was decoded into the slot's texture). Converting thread only, without a
    // lock.
    SDL_Surface* surface = nullptr;
    // A texture is freed only when a later upload takes its place. Written by
    // textureFromSurface on the converting thread, read by the render loop on the main thread;
    // both under textureMutex. The converting thread also reads them without the lock, which is
    // safe because no other thread writes them.
    std::array<SDL_Texture*, 3> textureSlots{};
    // Slot of the newest texture. Written only by textureFromSurface, read by the render loop;
    // both under textureMutex.
    int currentTextureIndex = 0;
    // The one meeting point of drawing and uploading: a renderer is not safe for two threads,
    // and the textures and their index must change together.
    std::mutex textureMutex;

    // Conversions made so far, the start-up picture's included.
    unsigned conversions() const { return conversionsMade.load(); }
    // The SDL event type that tells the render loop a new slot is current; 0 before createWindow.
    Uint32 newPictureEventType() const { return newPictureEvent; }
    // What the receiver knew of the frame it hands over next; see handedOver.
    void setHandedOver(FrameFacts facts) { handedOver = facts; }
    // The live window's features, or nullptr; see features.
    void setFeatures(WindowFeatures* windowFeatures) { features = windowFeatures; }
    // The program's stop, or nullptr; see stopSignal.
    void setStopSignal(const StopSignal* stop) { stopSignal = stop; }
    // Queues an event of this type for the render loop and wakes the loop for it; false when
    // SDL's queue refused it. Any thread, from createWindow to windowDestroy.
    bool pushToLoop(Uint32 type);

private:
    void announceNewPicture();
    // textureFromSurface's placing of `surface` in slot `target`, under textureMutex: copied
    // into the slot's texture, or (the software renderer) found there already, decoded into it.
    void placeInSlot(int target);
    void placeInSlotMemory(int target);
    void replaceSlotTexture(int target, SDL_Texture* made);
    // Under textureMutex, on the software renderer: gives `slot`, which is not on show, a
    // streaming texture of the picture's size when its own has another.
    void fitSlotTo(int slot, const SDL_Surface& picture);
    // Main thread, in windowLoop: sleeps until something may need the window, at the latest
    // until the next look at the stop; true when the event that woke it asks for a pass.
    bool waitForEvents(std::atomic<bool>* quit);
    // Main thread, in the pass under textureMutex: stretches the current slot's picture straight
    // into the window's surface, as SDL_RenderCopy would stretch its texture there, but with
    // whole rows copied and whole-factor widening; false where the pass is to copy `picture`
    // through the renderer as before (frozen, letterboxed, or a window SDL does not draw into
    // in memory).
    bool stretchIntoWindow(SDL_Texture* picture);

    // The picture the next frame is decoded into, so that a stream of frames of one size
    // allocates and clears no new picture: on the software renderer the memory of the texture
    // of the slot that frame will take (never the one on show), elsewhere the picture taken out
    // of that slot. Converting thread only.
    SurfacePtr keptPicture;
    // The frame decoded while it arrives (decodeAhead), for the conversion of that frame.
    // Converting thread only, without a lock.
    StreamingDecoder aheadDecoder;
    // The decoded picture of each slot's frame for the pass to stretch: on the software
    // renderer the memory of the slot's own texture, elsewhere a copy kept beside it. Written by
    // textureFromSurface, read by the pass; both under textureMutex. The converting thread
    // decodes into the memory of the slot after the current one without the lock: the pass
    // reads only the current slot, and only the converting thread changes which one that is.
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
    // Wakes the render loop on X without the server's help; null elsewhere, where SDL's event
    // wait is woken by SDL_PushEvent itself. Written by createWindow on the main thread before
    // any other thread exists and reset by windowDestroy after the last; in between pushToLoop
    // wakes it from any thread and windowLoop waits on it, which LoopWake allows.
    std::unique_ptr<LoopWake> loopWake;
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
    // The stop that a window close requests and that the render loop looks at between passes,
    // so that a stop from elsewhere (a signal) ends it too; its flag is the `quit` given to
    // windowLoop. Null when the loop alone ends on the close (the benches' flip tests, most
    // display tests). Set on the main thread before the window is serviced, never changed after;
    // the StopSignal itself is safe from any thread.
    const StopSignal* stopSignal = nullptr;

    // Conversions shown by the last pass, for the latency probe. Render loop only.
    unsigned presentedConversions = 0;
};
