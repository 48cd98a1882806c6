// A procedural slot that keeps what each new-target call brought: how many
// records, and the target object of the first one.
#pragma once

#include <vector>

#include "Engine/Animation/AnimType/Procedural/ANProcRecords.h"
#include "Engine/Animation/AnimType/Procedural/ANProcedural.h"

class ANTargetRecorder : public ANProcedural {
public:
    struct Call {
        unsigned int muiCount;
        GameObjHandle muiObject;
    };

    ANTargetRecorder() : ANProcedural(ANIMTYPE_PROC_BONE_TRACK) { mucState = kStatePlaying; }
    void UpdateTarget(ANAnimationHandler&, const AnimCueParams* params, unsigned int count) override
    {
        mCalls.push_back({count, static_cast<const AnimCueProcBoneTrack*>(params)->mTarget.muiObject});
    }

    std::vector<Call> mCalls;
};
