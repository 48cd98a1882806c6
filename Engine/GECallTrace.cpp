/*
 * Hands each recorded call name to the registered listener, together with its cookie, on the
 * caller's own thread.
 */
#include "Engine/GECallTrace.h"

GECallTrace::Listener GECallTrace::smListener = nullptr;
void* GECallTrace::smpCookie = nullptr;

void GECallTrace::SetListener(Listener listener, void* cookie)
{
    smListener = listener;
    smpCookie = cookie;
}

void GECallTrace::Record(const char* call)
{
    if (smListener)
        smListener(call, smpCookie);
}
