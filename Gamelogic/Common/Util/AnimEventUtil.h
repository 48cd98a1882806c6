// The game's common interpreter of animation events (message 6): sounds,
// voice lines, action lists, camera shakes, time-scale requests, effects,
// material swaps and object activation, driven from the events' parameter
// records. Events that act on other objects are re-posted to the object
// itself and carried out at the next message flush.
#pragma once

#include <cstdint>

#include "Engine/GameObj/GameObjHandle.h"

struct AnimEvent_MsgData;
struct GetObjParams;

class AnimEventUtil {
public:
    static constexpr uint32_t kMsgAnimEvent = 6;
    static constexpr uint32_t kMsgPostAnimEvent = 0x88D915ECu;
    static constexpr float kDefaultDistanceListener = 1000.0f;

    // The listener distance the listener-distance objects share.
    static inline float msfDistanceListener = kDefaultDistanceListener;

    // Message 6 and the re-posted events are handled here, any other
    // message goes to the effects' own check. 1: handled.
    static uint32_t CheckAnimEventForFxAndSound(GameObjHandle object, GetObjParams* params, uint32_t message,
                                                void* data);
    // Each returns 1 when the message counts as handled; 0 also after an
    // event that had an effect but leaves the message to the caller.
    static uint32_t HandleAnimEvent(GameObjHandle object, GetObjParams* params, AnimEvent_MsgData* event);
    static uint32_t HandlePostAnimEvent(GameObjHandle object, GetObjParams* params, AnimEvent_MsgData* event);
    static uint32_t HandleTimeScaleTo(GameObjHandle object, GetObjParams* params, AnimEvent_MsgData* event);
    static uint32_t HandleVibrationByDistance(GameObjHandle object, GetObjParams* params, AnimEvent_MsgData* event);
    static uint32_t HandleStartCamShakeByDistance(GameObjHandle object, GetObjParams* params, AnimEvent_MsgData* event);
};
