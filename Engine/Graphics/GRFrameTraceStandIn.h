// Stand-in: what the frame asks of the render services that have not
// landed yet (cameras, HUD, movies, screenshots, the passes of visibility,
// effects and post effects) is reported here, in order, to one listener.
// Nothing is recorded without one. Goes with the last of those stand-ins.
#pragma once

class GRFrameTraceStandIn {
public:
    // who: the camera, HUD window or list concerned (null for none); arg:
    // an output, slot, eye or screen number, 0 when the call has none.
    using Listener = void (*)(const char* call, const void* who, unsigned arg, void* cookie);

    static void SetListener(Listener listener, void* cookie);
    static void Record(const char* call, const void* who = nullptr, unsigned arg = 0);

private:
    static Listener smListener;
    static void* smpCookie;
};
