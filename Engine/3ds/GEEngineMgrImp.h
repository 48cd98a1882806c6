// Platform part of the engine manager: system language, the platform flags,
// the system's requests (sleep query, power button, order to close, HOME
// button) turned into engine behaviour at safe points of the frame, and the
// quit countdown that turns a close order into an orderly end.
#pragma once

#include <cstdint>

#include "BaseUtils/Multithread/BUCriticalSection.h"
#include "BaseUtils/Multithread/BUWaitableEvent.h"
#include "Engine/GEEngineMgrBC.h"
#include "nn/applet.h"

// The system clock as game logic reads it.
struct SysTime {
    uint16_t year;
    uint8_t month; // 1 to 12
    uint8_t day;
    uint8_t weekDay; // 0 Sunday to 6 Saturday
    uint8_t hour;
    uint8_t minute;
    uint8_t second;
};

class GEEngineMgrImp : public GEEngineMgrBC {
public:
    static constexpr uint8_t kPlatformHomeAllowed = 0x1;
    static constexpr uint8_t kPlatformHomePending = 0x2;
    static constexpr uint8_t kPlatformSleepHandled = 0x4;
    static constexpr uint8_t kQuitCountdownIdle = 255;
    static constexpr uint8_t kQuitCountdownFrames = 3;
    static constexpr unsigned kMsgHomeButtonRefused = 56;

    GEEngineMgrImp();

    void Init();
    // The per-frame platform step; returns whether the main loop must end
    // at once, which this platform never asks.
    bool Update();
    void Terminate();
    // Runs the HOME menu; called by the buffer flip after the frame was
    // presented, when a HOME press waits.
    void ProcessHomeButton();

    // Starts the quit countdown when it is idle: the quit flag follows
    // three frames later.
    void Quit();
    bool IsQuitCountdownIdle() const { return mucQuitCountdown == kQuitCountdownIdle; }
    uint8_t GetQuitCountdown() const { return mucQuitCountdown; }
    uint8_t GetPlatformFlags() const { return mucPlatformFlags; }
    bool IsHomeButtonPending() const { return (mucPlatformFlags & kPlatformHomePending) != 0; }
    Languages_e GetSystemLanguage() const { return meSystemLanguage; }

    // Set by game logic: the HOME menu is allowed; sleep queries and the
    // power button are handled.
    void SetHomeMenuAllowed(bool allowed) { SetPlatformFlag(kPlatformHomeAllowed, allowed); }
    bool IsHomeMenuAllowed() const { return (mucPlatformFlags & kPlatformHomeAllowed) != 0; }
    void SetSleepHandled(bool handled) { SetPlatformFlag(kPlatformSleepHandled, handled); }

    static void GetSysClock(SysTime* out);
    // Screenshot hook: nothing on this platform.
    static void SaveFrontBuf(const char* path);

    static Languages_e MapSystemLanguage(int systemLanguage);

    static nn::applet::AppletQueryReply SleepCallBack(uintptr_t arg);
    static void AwakeCallBack(uintptr_t arg);

    // Held around every platform file-system call, and by the main thread
    // while the application is suspended (the lock BUFileStream owns).
    static BUCriticalSection& smFileSystemCS;
    // Held by the save thread for a whole job, and by the main thread while
    // the application is suspended.
    static BUCriticalSection smSaveGameCS;
    // Signalled while the application is awake.
    static BUWaitableEvent smAwakeEvent;

protected:
    // True when the system ordered the application to close or woke it by a
    // cancel.
    static bool IsCloseRequested();

    Languages_e meSystemLanguage = LANGUAGE_ENGLISH;
    uint8_t mucPlatformFlags = kPlatformHomeAllowed | kPlatformSleepHandled;
    uint8_t mucQuitCountdown = kQuitCountdownIdle;

private:
    void SetPlatformFlag(uint8_t flag, bool on);
    void ReplySleepQuery();
    // True when the power menu ended in an order to close.
    bool ProcessPowerButton();
    void ProcessHomeRequest();
    void Throttle();
};
