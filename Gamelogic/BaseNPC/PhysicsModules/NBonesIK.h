#pragma once

#include <cstdint>

#include "Gamelogic/Main/Math/BXMatrix4.h"
#include "Gamelogic/Main/Util/DynArray.h"

class NBonesIKModel;
class NBonesIKSkeleton;

// One chain's solver: picks the model's pose whose reach equals the target
// distance, turns the chain toward the target and blends the result with
// the animation by the IK factor.
class NBonesIK {
public:
    // Below this a target sits on the chain root, and a shortening is none.
    static constexpr float kfNoLength = 1e-6f;

    // Remembers the skeleton and the slot of each chain bone, root first.
    void SetBonesList(NBonesIKSkeleton* skeleton, uint32_t count, const uint32_t* boneCrcs);
    // The bone above the chain, turned toward the target in its y-z plane.
    void SetHip(int32_t slot, const BXMatrix4& restFrame);
    void SetModel(const NBonesIKModel* model) { mpModel = model; }

    // One solve toward target from frame, the frame the chain hangs from.
    // shorten bends the chain more for the same end point; bend turns the
    // root about its x axis. Null outputs mean this solver's own fields.
    void Compute(const BXVector3& target, const BXMatrix4& frame, BXVector3* outEnd, BXVector3* outCentre,
                 float shorten, float bend);

    uint32_t GetChainLength() const { return mChain.GetCount(); }
    int32_t GetChainSlot(uint32_t index) const { return mChain[index]; }
    // The skeleton's matrix of a chain bone; the identity for a bone the
    // skeleton does not hold.
    BXMatrix4 GetRestLocalMatrix(uint32_t index) const;

    float mfIKFactor = 0.0f;
    float GetCurlRatio() const { return mfCurlRatio; }
    float GetSolvedDistance() const { return mfSolvedDistance; }
    const BXVector3& GetEnd() const { return mEnd; }
    const BXVector3& GetCentre() const { return mCentre; }
    const NBonesIKModel* GetModel() const { return mpModel; }

private:
    // Writes a new local matrix to the slot, blended with the animation
    // below an IK factor of 1.
    void WriteLocal(int32_t slot, const BXMatrix4& local);
    BXMatrix4 TurnHip(const BXVector3& target, const BXMatrix4& frame);

    NBonesIKSkeleton* mpSkeleton = nullptr;
    const NBonesIKModel* mpModel = nullptr;
    DynArray<int32_t> mChain;
    BXMatrix4 mHipRest = BXMatrix4::sIdentity;
    int32_t miHipSlot = -1;
    float mfCurlRatio = 0.0f;
    float mfSolvedDistance = 0.0f;
    BXVector3 mEnd;
    BXVector3 mCentre;
};
