// One concurrent state slot of a state-machine object: the state or module
// it runs and the one requested next.
#pragma once

#include <cstdint>

class BaseObject;

struct BaseObjectStateInfo {
    static constexpr uint16_t kNoState = 0xFFFF;
    static constexpr uint32_t kFlagReEnter = 0x1;
    static constexpr uint32_t kFlagSuspended = 0x2;

    uint16_t muiCurrentState = kNoState;
    uint16_t muiNextState = kNoState;
    uint32_t muiFlags = 0;
    BaseObject* mpCurrentModule = nullptr;
    BaseObject* mpNextModule = nullptr;
};
