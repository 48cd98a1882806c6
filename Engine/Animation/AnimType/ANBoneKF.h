// The key state a keyframe slot keeps between updates: per animation bone a
// start and an end key for translation, rotation and scaling; per morph a
// weight segment; and the animated bounding sphere's segment.
#pragma once

#include <cstdint>

// One channel's segment: values at the start and the end, and their times.
template <unsigned N>
struct ANKFChannel {
    float mafStart[N];
    float mafEnd[N];
    float mfStartTime;
    float mfEndTime;
};

struct ANBoneKF {
    // Flags.
    static constexpr uint32_t kKeyed = 0x1;
    static constexpr uint32_t kTranslationEnd = 0x2;
    static constexpr uint32_t kScalingEnd = 0x4;
    static constexpr uint32_t kRotationEnd = 0x8;

    uint32_t muiFlags;
    ANKFChannel<3> mTranslation;
    ANKFChannel<4> mRotation;
    ANKFChannel<3> mScaling;
};

// The key array of a slot: one entry per bone of the animation's bone map.
struct ANBoneKFArray {
    // No keys, zero translations, identity rotations, unit scalings.
    void ResetBonesValues();

    ANBoneKF* mpBones = nullptr;
    uint32_t muiCount = 0;
};

struct ANMorphKF {
    // Flags.
    static constexpr uint32_t kEndValid = 0x2;
    static constexpr uint32_t kRead = 0x3;

    float mfStart;
    float mfEnd;
    float mfStartTime;
    float mfEndTime;
    uint32_t muiFlags;
};

// Spheres as centre x, y, z and radius.
struct ANSphereKF {
    // Flags.
    static constexpr uint32_t kPresent = 0x1;
    static constexpr uint32_t kInterpolate = 0x2;

    // Both spheres at the origin with radius 1, over [0, 1] s, absent.
    void Reset();

    float mafStart[4];
    float mafEnd[4];
    float mfStartTime;
    float mfEndTime;
    uint32_t muiFlags;
};
