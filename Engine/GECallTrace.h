// Test hook: the engine's managers report the calls the engine manager makes
// on them, in order, to one listener. Nothing is recorded without one.
#pragma once

class GECallTrace {
public:
    using Listener = void (*)(const char* call, void* cookie);

    static void SetListener(Listener listener, void* cookie);
    static void Record(const char* call);

private:
    static Listener smListener;
    static void* smpCookie;
};
