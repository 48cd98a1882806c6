// Additive reactions (forward, back, +x side, -x side) chosen from an
// impulse of the character's motion, eased in and out over the reaction's
// length. It measures no motion of its own, so it never starts a reaction;
// its evaluation is the automatic additive one on a target that does not
// resolve.
#pragma once

#include "Engine/Animation/AnimType/Procedural/ANProceduralAutoAdd.h"

enum AANAutoAddAnimDir_e : uint8_t {
    AANDIR_FORWARD = 0,
    AANDIR_BACK = 1,
    AANDIR_SIDE_PLUS_X = 2,
    AANDIR_SIDE_MINUS_X = 3,
    AANDIR_NONE = 4,
};

class ANProceduralAutoAddInertia : public ANProceduralAutoAdd {
public:
    static constexpr float kEndDuration = 0.1f;
    static constexpr float kInitialDuration = 0.1f;
    static constexpr float kSpeedIncrement = 0.1f;
    // State flags.
    static constexpr uint32_t kEasingIn = 0x20;
    static constexpr uint32_t kEasingOut = 0x40;
    static constexpr uint32_t kPlaying = 0x80;

    ANProceduralAutoAddInertia() : ANProceduralAutoAdd(ANIMTYPE_PROC_AUTO_ADD_INERTIA) {}

    // True while a reaction plays.
    bool ComputeInertia(ANAnimationHandler& handler, float step);
    bool UpdateImpulse(BUVector3 displacement);
    float UpdateDisplacement(ANAnimationHandler& handler, BUVector3& out);
    bool ChooseAnimFromImpulse(ANAnimationHandler& handler, const BUVector3& impulse, AANAutoAddAnimDir_e& main,
                               AANAutoAddAnimDir_e& second, float& mainFactor, float& secondFactor) const;
    bool DirectionChanging(const BUVector3& displacement) const;
    uint32_t GetStateFlags() const { return muiStateFlags; }

protected:
    void PlayProc(ANAnimationHandler& handler, const AnimCueParams* params, unsigned int count) override;

private:
    void Reset();

    uint32_t muiOptions = 0;
    float mfTimer = 0.0f;
    float mfLength = 0.0f;
    float mfSpeed = 1.0f;
    BUVector3 mPrevDisplacement{0.0f, 0.0f, 0.0f};
    BUVector3 mKeptDisplacement{0.0f, 0.0f, 0.0f};
    BUVector3 mImpulse{0.0f, 0.0f, 0.0f};
    uint32_t muiStateFlags = 0;
    uint32_t muiQuietCount = 0;
    // Each reaction's duration.
    float mafDurations[kSlots] = {};
    AANAutoAddAnimDir_e meMain = AANDIR_NONE;
    AANAutoAddAnimDir_e meSecond = AANDIR_NONE;
};
