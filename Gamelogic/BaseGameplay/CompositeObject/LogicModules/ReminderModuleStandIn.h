// Stand-in: the reminder module a destructible object or a fan runs, until
// the reminder module lands. It keeps what it was set up with (the two
// prompt texts and the squared show distance) and shows nothing.
#pragma once

#include <cstdint>

#include "Gamelogic/Common/Base/BaseModule.h"

class ReminderModuleStandIn : public BaseModule {
public:
    ReminderModuleStandIn() : BaseModule(0) {}

    void Init(uint32_t message, uint32_t object, float delay)
    {
        muiMessage = message;
        muiObject = object;
        mfDelay = delay;
    }

    uint32_t GetMessage() const { return muiMessage; }
    uint32_t GetObject() const { return muiObject; }
    float GetDelay() const { return mfDelay; }

private:
    uint32_t muiMessage = 0;
    uint32_t muiObject = 0;
    float mfDelay = 0.0f;
};
