/*
 * Hands out zeroed quad buffers while noting each request in static state, and turns the two movie
 * draws into frame trace records. ResetRequests clears the noted request and the count together.
 */
#include "Engine/Graphics/GRRenderMovieStandIn.h"

#include <cstring>
#include <new>

#include "Engine/Graphics/GRFrameTraceStandIn.h"

GRRenderMovie::Request GRRenderMovie::smLastRequest{};
unsigned GRRenderMovie::smuiRequestCount = 0;

void* GRRenderMovie::AllocAndInitQuadBuf(unsigned int width, unsigned int height, Screens_e mode,
                                         unsigned int targetWidth, unsigned int targetHeight)
{
    // Noted before the allocation, so a request that ends in a null buffer is counted too.
    smLastRequest = {width, height, mode, targetWidth, targetHeight};
    ++smuiRequestCount;
    void* buffer = ::operator new(kQuadBufSize, std::nothrow);
    if (buffer != nullptr)
        std::memset(buffer, 0, kQuadBufSize);
    return buffer;
}

void GRRenderMovie::ResetRequests()
{
    smLastRequest = {};
    smuiRequestCount = 0;
}

void GRRenderMovie::RenderMovieTexture(unsigned slot)
{
    GRFrameTraceStandIn::Record("RenderMovieTexture", nullptr, slot);
}

void GRRenderMovie::RenderMovieFullScreen(unsigned slot, Screens_e screen)
{
    GRFrameTraceStandIn::Record("RenderMovieFullScreen", nullptr, slot);
    // The screen is not part of the record; the cast only marks the parameter as used.
    static_cast<void>(screen);
}
