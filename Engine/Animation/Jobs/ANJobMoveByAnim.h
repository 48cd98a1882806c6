// Root motion: one bone's translation and rotation as last taken out of the
// pose, and the job record that takes the next step's motion.
#pragma once

#include <cstdint>

#include "BaseUtils/Math/BUQuaternion.h"
#include "BaseUtils/Math/BUVector3.h"

struct ANRootMotion {
    static constexpr uint32_t kNoBone = 0xFF;

    // Zero translations, identity rotations; the bone stays.
    void Reset()
    {
        mCurrent = BUVector3(0.0f, 0.0f, 0.0f);
        mPrevious = mCurrent;
        mCurrentRotation = BUQuaternion(0.0f, 0.0f, 0.0f, 1.0f);
        mPreviousRotation = mCurrentRotation;
    }

    uint32_t muiBone = kNoBone;
    BUVector3 mCurrent;
    BUVector3 mPrevious;
    BUQuaternion mCurrentRotation;
    BUQuaternion mPreviousRotation;
};

struct ANJobMoveByAnim {
    float mfOldTime;
    float mfNewTime;
    // The node's move weight.
    float mfWeight;
    bool mbRotation;
    ANRootMotion mRecord;
    BUVector3 mDisplacement;
    BUQuaternion mDeltaRotation;
};
