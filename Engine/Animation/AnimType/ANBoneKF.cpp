/*
 * Puts keyframe state back to neutral in place: both ends of a segment get the same value, so
 * blending between them gives that value at whatever time.
 */
#include "Engine/Animation/AnimType/ANBoneKF.h"

namespace {

template <unsigned N>
void ResetChannel(ANKFChannel<N>& channel, const float (&value)[N])
{
    for (unsigned i = 0; i < N; ++i) {
        channel.mafStart[i] = value[i];
        channel.mafEnd[i] = value[i];
    }
    channel.mfStartTime = 0.0f;
    channel.mfEndTime = 0.0f;
}

} // namespace

void ANBoneKFArray::ResetBonesValues()
{
    static constexpr float kZero[3] = {0.0f, 0.0f, 0.0f};
    // Quaternions keep the real part last, hence the 1 in fourth place.
    static constexpr float kIdentity[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    static constexpr float kOne[3] = {1.0f, 1.0f, 1.0f};
    // With a count of 0 the array pointer is not touched and may be null.
    for (uint32_t i = 0; i < muiCount; ++i) {
        ANBoneKF& bone = mpBones[i];
        bone.muiFlags = 0;
        ResetChannel(bone.mTranslation, kZero);
        ResetChannel(bone.mRotation, kIdentity);
        ResetChannel(bone.mScaling, kOne);
    }
}

void ANSphereKF::Reset()
{
    for (unsigned i = 0; i < 3; ++i) {
        mafStart[i] = 0.0f;
        mafEnd[i] = 0.0f;
    }
    mafStart[3] = 1.0f;
    mafEnd[3] = 1.0f;
    mfStartTime = 0.0f;
    mfEndTime = 1.0f;
    muiFlags = 0;
}
