/*
 * Passes each recorded call to one listener at once, on the calling thread. Setting a listener
 * replaces the previous one, and null switches reporting off.
 */
#include "Engine/Graphics/GRFrameTraceStandIn.h"

GRFrameTraceStandIn::Listener GRFrameTraceStandIn::smListener = nullptr;
void* GRFrameTraceStandIn::smpCookie = nullptr;

void GRFrameTraceStandIn::SetListener(Listener listener, void* cookie)
{
    smListener = listener;
    smpCookie = cookie;
}

void GRFrameTraceStandIn::Record(const char* call, const void* who, unsigned arg)
{
    if (smListener != nullptr)
        smListener(call, who, arg, smpCookie);
}
