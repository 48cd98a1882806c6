// Aims a character with additive poses instead of turning bones: four
// additive animations (toward the +x side, the -x side, up, down) play at
// strengths proportional to the horizontal and vertical angles from a
// targeting point on the character to the target, combined into one
// additive pose.
#pragma once

#include "BaseUtils/Math/BUMatrix.h"
#include "Engine/Animation/AnimType/Procedural/ANProcRecords.h"
#include "Engine/Animation/AnimType/Procedural/ANProcedural.h"

class RZResource;

// One animation of the kind: the resource (a reference held, its data
// acquired), the last factor it was written with, a playing time.
struct ANProcAAInfo {
    RZResource* mpResource = nullptr;
    float mfLastFactor = 0.0f;
    float mfTime = 0.0f;
};

class ANProceduralAutoAdd : public ANProcedural {
public:
    static constexpr unsigned int kSlots = AnimCueProcAutoAdd::kSlots;
    static constexpr int kNoSlot = -1;
    // Below this factor a slot writes nothing.
    static constexpr float kMinFactor = 1e-4f;
    // How much two poses count each when combined.
    static constexpr float kCombineWeight = 0.5f;
    // Closer than this the target is on the targeting point.
    static constexpr float kMinDistance = 0.001f;
    // A squared horizontal length below this is straight above or below.
    static constexpr float kMinHorizontalSq = 0.001f;
    // Below this the vertical angle is measured against the side axis.
    static constexpr float kMinVertical = 0.4f;

    explicit ANProceduralAutoAdd(AnimationType_e type = ANIMTYPE_PROC_AUTO_ADD) : ANProcedural(type) {}
    ~ANProceduralAutoAdd() override;

    void Stop(ANAnimationHandler& handler) override;
    void UpdateTarget(ANAnimationHandler& handler, const AnimCueParams* params, unsigned int count) override;
    // Fills a slot; false (slot empty) unless the handle is a loaded additive animation.
    bool AddAnim(ANAnimationHandler& handler, unsigned int slot, ResourceHandle animation);
    bool UpdateAnimWithFactor(ANAnimationHandler& handler, ANAnimBuffer* buffer, unsigned int slot, float factor);
    void ComputeTargettingMatrix(ANAnimationHandler& handler, BUMatrix& out) const;
    void Free();

protected:
    void PlayProc(ANAnimationHandler& handler, const AnimCueParams* params, unsigned int count) override;
    int UpdateProc(ANAnimationHandler& handler, ANProcUpdate& update) override;

    AnimCueProcAutoAdd mRecord;
    ANProcAAInfo maSlots[kSlots];

private:
    // The side pose (when any) combined with the vertical one in the output.
    bool WriteChoice(ANAnimationHandler& handler, ANProcUpdate& update, int side, float sideFactor, int vertical,
                     float verticalFactor);
    bool Replay(ANAnimationHandler& handler, ANProcUpdate& update);

    ANProcTargetSaved mSaved;
    int miLastSide = kNoSlot;
    int miLastVertical = kNoSlot;
};
