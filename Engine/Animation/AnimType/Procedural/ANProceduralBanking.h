// One bone that leans forward or back and sideways with the animated
// object's own velocity, easing into the lean and back to its bind pose,
// never turning faster than the record allows.
#pragma once

#include "BaseUtils/Math/BUQuaternion.h"
#include "Engine/Animation/AnimType/Procedural/ANProcRecords.h"
#include "Engine/Animation/AnimType/Procedural/ANProcedural.h"

// One evaluation's motion of the object.
struct ANBankingInfo {
    BUVector3 mZ;
    BUVector3 mX;
    BUVector3 mPosition;
    BUVector3 mDisplacement;
    float mfDistance;
    BUVector3 mVelocity;
};

class ANProceduralBanking : public ANProcedural {
public:
    // Below this displacement in one evaluation the object stands still.
    static constexpr float kMinDisplacement = 0.01f;
    // Below this speed along an axis that lean is off.
    static constexpr float kMinSpeed = 0.01f;
    // How far a lean moves toward its goal each evaluation.
    static constexpr float kLeanEase = 0.5f;
    // Standing still, the rotation keeps this much of its last lean.
    static constexpr float kReturnKeep = 0.75f;

    ANProceduralBanking() : ANProcedural(ANIMTYPE_PROC_BANKING) {}

    bool GetPitchRotation(const ANBankingInfo& info, BUQuaternion& out);
    bool GetBankRotation(const ANBankingInfo& info, BUQuaternion& out);

protected:
    void PlayProc(ANAnimationHandler& handler, const AnimCueParams* params, unsigned int count) override;
    int UpdateProc(ANAnimationHandler& handler, ANProcUpdate& update) override;

private:
    bool Lean(float speed, float sign, uint32_t lean, const BUVector3& axis, float max, BUQuaternion& state,
              BUQuaternion& out) const;

    AnimCueProcBanking mRecord;
    BUVector3 mPrevPosition{0.0f, 0.0f, 0.0f};
    BUVector3 mLastVelocity{0.0f, 0.0f, 0.0f};
    BUQuaternion mPitch{0.0f, 0.0f, 0.0f, 1.0f};
    BUQuaternion mBank{0.0f, 0.0f, 0.0f, 1.0f};
    BUQuaternion mPrevRotation{0.0f, 0.0f, 0.0f, 1.0f};
};
