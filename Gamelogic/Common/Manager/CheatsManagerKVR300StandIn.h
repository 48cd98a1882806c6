// Stand-in for the cheat-code manager until it lands: its handle and the message that switches cheat detection.
#pragma once

#include <cstddef>
#include <cstdint>

#include "Engine/GameObj/GameObjHandle.h"

class CheatsManagerKVR300StandIn {
public:
    // Listening for the cheat sequences of a slot, on or off.
    static constexpr uint32_t kMsgSetDetection = 0x190689DAu;

    struct SetDetection_MsgData {
        uint8_t mbEnabled;
        uint32_t muiSlot;
    };

    static inline GameObjHandle smhMyID = kNoGameObjHandle;
};

static_assert(offsetof(CheatsManagerKVR300StandIn::SetDetection_MsgData, muiSlot) == 4);
static_assert(sizeof(CheatsManagerKVR300StandIn::SetDetection_MsgData) == 8);
