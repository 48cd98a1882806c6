// What the game-object update hands an object's animation handler for one
// update: the work buffers of the walk and the record that finishes each
// sub-step (the pose applied, motion trails sampled).
#pragma once

#include <cstdint>

#include "Engine/Animation/Utils/ANBuffersInfo.h"

class ANAnimationHandler;
class GOGameObj;
class GRMotionTrailMgrBC;
struct ANAnimBuffer;
struct ANUpdateNode;

struct ANJobFinalizeUpdate {
    ANAnimationHandler* mpHandler = nullptr;
    ANUpdateNode* mpRootNode = nullptr;
    ANAnimBuffer* mpResult = nullptr;
    ANAnimBuffer* mpTopTreeBuffer = nullptr;
    // Already scaled by the handler's speed scale.
    float mfFrameTime = 0.0f;
    float mfSubStepTime = 0.0f;
    uint32_t muiSubStep = 0;
    uint32_t muiSubStepCount = 1;
    // Samples the earlier sub-steps for the object's motion trails; none
    // without a manager.
    GOGameObj* mpTrailOwner = nullptr;
    GRMotionTrailMgrBC* mpTrailMgr = nullptr;
};

struct ANUpdateInfo {
    ANBuffersInfo mBuffers;
    ANJobFinalizeUpdate mFinalize;
};
