// Up to four two-segment bone chains (upper, middle, end bone) turned so
// that their end bones reach a target each; out of reach a chain points
// straight at it. Works through the user kind's bone table after physics.
#pragma once

#include "Engine/Animation/AnimType/Procedural/ANProceduralUser.h"

class ANProceduralIK : public ANProceduralUser {
public:
    static constexpr unsigned int kMaxChains = 4;
    static constexpr unsigned int kChainBones = 3;
    // A chain whose end is this close to its target is left alone.
    static constexpr float kReached = 0.001f;

    ANProceduralIK() : ANProceduralUser(ANIMTYPE_PROC_IK) { SetMessageId(kShortMessage); }

    void UpdateTarget(ANAnimationHandler& handler, const AnimCueParams* params, unsigned int count) override;
    bool UpdateUser(ANAnimationHandler& handler, float step) override;
    // Solves one chain toward a world point; false when it was left alone.
    bool ComputeIK(const unsigned int* chain, const BUVector3& target);

protected:
    void PlayProc(ANAnimationHandler& handler, const AnimCueParams* params, unsigned int count) override;

private:
    // Turns a bone about its own position so its direction from goes to to.
    void TurnBone(unsigned int bone, const BUVector3& from, const BUVector3& to);

    unsigned int maChains[kMaxChains][kChainBones] = {};
    ProceduralTarget maTargets[kMaxChains];
    unsigned int muiChainCount = 0;
};
