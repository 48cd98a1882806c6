// Stand-in: the renderer's movie pass as movies use it (the vertex buffer
// of the quad that draws a movie) and as the frame calls it (a movie slot
// drawn into its texture, or full screen), until movie rendering lands. The
// buffer is a plain block of the current heap; tests read the last request.
// The frame's calls draw nothing and are only reported.
#pragma once

#include <cstdint>

enum Screens_e : int {
    SCREEN_TOP = 0,
    SCREEN_BOTTOM = 1,
    SCREEN_INTO_TEXTURE = 2,
};

class GRRenderMovie {
public:
    static constexpr unsigned kQuadBufSize = 68;

    struct Request {
        unsigned muiWidth;
        unsigned muiHeight;
        Screens_e meMode;
        unsigned muiTargetWidth;
        unsigned muiTargetHeight;
    };

    // The movie frees the buffer with operator delete.
    static void* AllocAndInitQuadBuf(unsigned int width, unsigned int height, Screens_e mode, unsigned int targetWidth,
                                     unsigned int targetHeight);

    // Movie slot 0..7: draws the slot's movie into its target texture.
    static void RenderMovieTexture(unsigned slot);
    // Movie slot 0..7: draws the slot's movie over the screen.
    static void RenderMovieFullScreen(unsigned slot, Screens_e screen);

    static const Request& GetLastRequest() { return smLastRequest; }
    static unsigned GetRequestCount() { return smuiRequestCount; }
    static void ResetRequests();

private:
    static Request smLastRequest;
    static unsigned smuiRequestCount;
};
