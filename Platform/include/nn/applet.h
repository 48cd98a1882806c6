// Applet services: the system's requests to the application (sleep query
// when the lid closes, HOME and power buttons, order to close) and closing
// the application. The callbacks run on a system thread.
#pragma once

#include <cstdint>

#include "nn/result.h"

namespace nn::applet {

enum AppletQueryReply : int32_t {
    REPLY_REJECT = 0,
    REPLY_ACCEPT = 1,
    REPLY_LATER = 2,
};

using AppletSleepQueryCallback = AppletQueryReply (*)(uintptr_t arg);
using AppletAwakeCallback = void (*)(uintptr_t arg);

inline namespace CTR {

// A null callback removes the installed one.
void SetSleepQueryCallback(AppletSleepQueryCallback callback, uintptr_t arg);
void SetAwakeCallback(AppletAwakeCallback callback, uintptr_t arg);
// Turns the applet layer on: from now on sleep queries reach the callbacks.
void Enable();

// True after the sleep callback answered "later", until the reply.
bool IsExpectedToReplySleepQuery();
void ReplySleepQuery(AppletQueryReply reply);
// Counted: each DisableSleep needs an EnableSleep.
void EnableSleep();
void DisableSleep();

// Hands the pressed power button to the system; true when the application
// must then wait for being restarted (detail::WaitForStarting).
bool ProcessPowerButton();
bool IsReceivedWakeupByCancel();
bool IsExpectedToProcessHomeButton();
void ClearHomeButtonState();

// Closing: the shutdown work of the host runs, then the process ends with 0.
Result PrepareToCloseApplication();
[[noreturn]] void CloseApplication();

namespace detail {

enum PowerButtonState : int32_t {
    POWER_BUTTON_STATE_NONE = 0,
    POWER_BUTTON_STATE_CLICK = 1,
};

PowerButtonState GetPowerButtonState();
// Blocks until the application runs again after a system menu.
void WaitForStarting();
bool GetOrderToCloseState();
// Hands control to the HOME menu; true when the application must then wait
// for being restarted. The press stays pending until ClearHomeButtonState.
bool ProcessHomeButton();
bool IsActive();

} // namespace detail
} // namespace CTR
} // namespace nn::applet
