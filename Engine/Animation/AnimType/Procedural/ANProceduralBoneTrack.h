// Up to four bones that each turn toward a target (a head or an eye
// following an object), under the bone's cone constraint when the skeleton
// has one. The target point is eased by the target's follow rate through
// one smoothed point the bones share.
#pragma once

#include "Engine/Animation/AnimType/Procedural/ANConstraint.h"
#include "Engine/Animation/AnimType/Procedural/ANProcRecords.h"
#include "Engine/Animation/AnimType/Procedural/ANProcedural.h"

class ANProcTargetInfo;

class ANProceduralBoneTrack : public ANProcedural {
public:
    static constexpr unsigned int kMaxBones = AnimCueProcBoneTrack::kMaxRecords;

    explicit ANProceduralBoneTrack(AnimationType_e type = ANIMTYPE_PROC_BONE_TRACK) : ANProcedural(type) {}

    void UpdateTarget(ANAnimationHandler& handler, const AnimCueParams* params, unsigned int count) override;
    // Updates one bone slot; true when it was written.
    bool BoneUpdate(ANAnimationHandler& handler, ANProcUpdate& update, unsigned int slot);

protected:
    void PlayProc(ANAnimationHandler& handler, const AnimCueParams* params, unsigned int count) override;
    int UpdateProc(ANAnimationHandler& handler, ANProcUpdate& update) override;
    // Turns the slot's bone toward the info's look point and writes it.
    bool AimBone(ANAnimationHandler& handler, ANProcUpdate& update, unsigned int slot, ANProcTargetInfo& info);
    void PlayBoneTrack(ANAnimationHandler& handler, const AnimCueProcBoneTrack* records, unsigned int count);

    AnimCueProcBoneTrack maRecords[kMaxBones];
    unsigned int muiCount = 0;
    // Each bone's world z axis and position when the play started.
    ANProcTargetSaved maSaved[kMaxBones];
    BUVector3 mSmoothed{0.0f, 0.0f, 0.0f};
    BUVector3 mLastRaw{0.0f, 0.0f, 0.0f};
    ANConstraint maConstraints[kMaxBones];
    bool mbStarted = false;
};
