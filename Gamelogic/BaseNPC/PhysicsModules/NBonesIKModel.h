#pragma once

#include <cstdint>

#include "Gamelogic/Main/Math/BXMatrix4.h"
#include "Gamelogic/Main/Math/BXQuaternion.h"
#include "Gamelogic/Main/Util/DynArray.h"

class NBonesIK;

// How far one chain geometry reaches along a family of poses from fully
// curled (t = 0) to fully straight (t = 1), sampled once so that a solve is
// a table search. Legs of the same rig share one model.
class NBonesIKModel {
public:
    static constexpr uint32_t kuiSampleCount = 32;

    // Which table ComputeLerpCoef searches.
    enum LerpMode_e { LERP_END = 0, LERP_CENTRE = 1 };

    // One chain bone's curled (A) and straight (B) local pose.
    struct BonePose {
        BXMatrix4 mA;
        BXMatrix4 mB;
        BXQuaternion mqA = BXQuaternion::sIdentity;
        BXQuaternion mqB = BXQuaternion::sIdentity;
        BXVector3 mOffsetA;
        BXVector3 mOffsetB;
    };

    // Builds the poses and samples from the solver's chain at rest.
    void Initalize(const NBonesIK& ik);
    bool IsEmpty() const { return muiBoneCount == 0; }

    void ComputeSamples();
    // The pose parameter t whose end (or centre) distance is d; d is clamped
    // to the sampled reach. Also the first bone's matrix and the sample's
    // end and centre at t.
    float ComputeLerpCoef(float& d, BXMatrix4& outMatrix, BXVector3& outEnd, BXVector3& outCentre,
                          LerpMode_e mode) const;
    // Bone j's local matrix at pose t.
    void ComputeBoneMatrix(BXMatrix4& out, uint32_t bone, float t) const;

    uint32_t GetBoneCount() const { return muiBoneCount; }
    float GetMinReach() const { return mfMinReach; }
    float GetMaxReach() const { return mfMaxReach; }
    float GetRange() const { return mfRange; }
    float GetInvRange() const { return mfInvRange; }
    const BXMatrix4& GetBaseFrame() const { return mBaseFrame; }
    float GetEndDistance(uint32_t sample) const { return mafEndDistances[sample]; }
    float GetCentreDistance(uint32_t sample) const { return mafCentreDistances[sample]; }
    const BonePose& GetPose(uint32_t bone) const { return mPoses[bone]; }

private:
    static BXQuaternion CurlOf(const BXVector3& xRow);

    uint32_t muiBoneCount = 0;
    uint32_t muiSampleCount = kuiSampleCount;
    float mfMinReach = 0.0f;
    float mfMaxReach = 0.0f;
    float mfRange = 0.0f;
    float mfInvRange = 0.0f;
    BXMatrix4 mBaseFrame = BXMatrix4::sIdentity;
    DynArray<BonePose> mPoses;
    float mafEndDistances[kuiSampleCount] = {};
    float mafCentreDistances[kuiSampleCount] = {};
    BXVector3 maEnds[kuiSampleCount];
    BXVector3 maCentres[kuiSampleCount];
};
