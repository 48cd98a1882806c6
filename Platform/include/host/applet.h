// The host side of the applet services: the system events the handheld
// would raise (lid closed, HOME, power button, order to close...) come from
// the input script, host options, signals or tests, and are carried out on
// a host "applet" thread, where the sleep and awake callbacks run.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "host_runtime.h"

namespace host {

enum class AppletEventType : uint8_t {
    Home,       // HOME pressed; close: the HOME menu orders the application to close
    Power,      // power button; close: the power menu orders the application to close
    Sleep,      // lid closed for sleepMs of real time (no time with a virtual clock)
    WakeCancel, // woken up by a cancel
    Close,      // order to close
    Cec,        // pass-by message arrives: file
    SdRemove,
    SdInsert,
};

struct AppletEvent {
    AppletEventType type = AppletEventType::Close;
    bool close = false;
    int64_t sleepMs = 0;
    std::string file;
};

class AppletHost {
public:
    // Hands the event to the applet thread and waits until it has been
    // carried out (a sleep query: until the callback has replied; an
    // accepted sleep: until the awake callback has run).
    void Inject(const AppletEvent& event);
    // Waits until the applet thread has nothing left to do, such as the
    // sleep that follows ReplySleepQuery(accept).
    void WaitIdle();

    // Observers.
    int32_t SleepQueries() const;      // sleep queries delivered
    int32_t RepliedSleep() const;      // ReplySleepQuery calls that accepted
    int32_t RejectedSleep() const;     // sleep queries rejected, by callback or reply
    int32_t AwakeCalls() const;        // awake callbacks run
    int32_t SleepEnabledCount() const; // EnableSleep minus DisableSleep calls
    int32_t PowerProcessed() const;
    int32_t HomeProcessed() const;
    bool IsSleeping() const;

    // Pass-by messages scripted with "cec FILE" go to this handler.
    void SetCecHandler(std::function<void(const std::string& file)> handler);

    // Stops the applet thread and forgets every request, callback, counter,
    // presented frame and scripted event (--close-at-launch is read from
    // the configuration at each query).
    void Reset();
};

AppletHost& Applet();

// The order to close itself is raised with RaiseCloseOrder (host/host.h).

// OnFramePresented is declared with the host's runtime services (host_runtime.h).
int64_t PresentedFrames();

} // namespace host
