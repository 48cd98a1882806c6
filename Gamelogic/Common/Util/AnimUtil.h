// Queries on animation and cue resources: the window an animation's timer
// events mark, the shortest animation of a cue, a cue's first animation and
// the first-frame position of a bone in it.
#pragma once

#include <cstdint>

#include "Engine/GameObj/GameObjHandle.h"
#include "Engine/Resources/ResourceHandle.h"

class BXVector3;
struct GetObjParams;

class AnimUtil {
public:
    // The event types that open and close a timer window; their parameter
    // record's first field is the window's id.
    static constexpr uint32_t kTimerStartEvent = 0xC012E0E5u;
    static constexpr uint32_t kTimerEndEvent = 0x386F5713u;

    // start = 0 and end = the duration, then each start or end event of the
    // window moves its bound; later events win.
    static void GetAnimTimer(ResourceHandle anim, unsigned int id, float& start, float& end);
    // The shortest duration among the cue's animations; 0 without any.
    static float GetMinDuration(ResourceHandle cue);
    // -1 when the cue has no animation.
    static ResourceHandle GetCueFirstAnim(ResourceHandle cue);
    // Forwards to the animation API with the cue's first animation; without
    // one the outputs are left as they are.
    static void AnimGetBoneFirstFramePosition(GameObjHandle object, GetObjParams* params, unsigned int bone,
                                              ResourceHandle cue, BXVector3* x, BXVector3* y, BXVector3* z,
                                              BXVector3* position);
};
