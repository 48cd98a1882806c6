// A movie slot's movie: the per-frame state machine that starts, plays,
// pauses, stops and ends the movie on the main thread and tells the
// requester by messages (114 ready, 87 started, 115 then 14 failed, 14
// ended). Decoding runs on the movie decoding thread.
#pragma once

#include "Engine/Movie/3ds/MVMovieImp.h"

class MVMovie : public MVMovieImp {
public:
    // Graphics frames the renderer may still draw an ended movie.
    static constexpr uint32_t kEndFrames = 3;

    explicit MVMovie(MovieHandle handle);
    ~MVMovie() override;

    bool Init() { return true; }
    // Main thread, once per frame while the simulation runs.
    void Update(float dt);

private:
    // Starts the requested movie when one waits; false when none starts.
    bool CheckForNewMovie();
    void FailStart();
    void ApplyPauseRequests();
    void SendReadyMessage();
    void UpdateStarted(float dt);
    // The decoder has ended: true once the resources are freed.
    bool UpdateEnd();
    void TryStartPlaying();
};
