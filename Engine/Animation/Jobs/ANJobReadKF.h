// The records of a keyframe read job: what it reads from (a span of the
// stream up to a target time) and everything it reads and writes besides.
#pragma once

#include <cstdint>

#include "Engine/Animation/AnimType/ANCamera.h"

class ANAnimationHandler;
class ANAnimationKF;
class RZHAnim;
struct ANAnimBuffer;
struct ANBoneKF;
struct ANMorphKF;
struct ANSphereKF;
struct CMTransforms;

struct ANJobReadKF_IN {
    float mfTargetTime;
    // Seconds per frame of the animation.
    float mfFrameStep;
    uint32_t muiUnused;
    // Bytes from the read pointer to the end of the chunk.
    uint32_t muiBytes;
    const uint8_t* mpData;
    ANAnimationKF* mpSlot;
};

struct ANJobReadKF_OUT {
    // Flags: camera keys read by this job (one per channel), then the job's state.
    static constexpr uint32_t kCameraKeys = 0x6F;
    static constexpr uint32_t kDone = 0x400;
    static constexpr uint32_t kNoBufferWrite = 0x800;
    static constexpr uint32_t kSwitchBOn = 0x1000;
    static constexpr uint32_t kSwitchBOff = 0x2000;
    static constexpr uint32_t kSwitchAOn = 0x4000;
    static constexpr uint32_t kSwitchAOff = 0x8000;
    static constexpr uint32_t kSwitches = 0xF000;
    static constexpr uint32_t kRetarget = 0x10000;
    static constexpr unsigned int kBoneSetBytes = 32;
    static constexpr int32_t kNothingRead = -1;

    bool InSetA(unsigned int bone) const { return (maKeepA[bone >> 3] >> (bone & 7)) & 1; }
    bool InSetB(unsigned int bone) const { return (maKeepB[bone >> 3] >> (bone & 7)) & 1; }

    float mfTime = 0.0f;
    uint32_t muiFlags = 0;
    uint32_t muiBoneCount = 0;
    uint32_t muiMorphCount = 0;
    // Camera keys read, in the camera's channel order.
    ANCameraKFParams maCamera[ANCamera::kChannelCount];
    ANSphereKF* mpSphere = nullptr;
    ANBoneKF* mpBones = nullptr;
    ANMorphKF* mpMorphs = nullptr;
    // Animation bone (morph) -> object bone (morph), 0xFF unmapped.
    const uint8_t* mpBoneMap = nullptr;
    const uint8_t* mpMorphMap = nullptr;
    ANAnimBuffer* mpBuffer = nullptr;
    int32_t miConsumed = kNothingRead;
    ANAnimationKF* mpSlot = nullptr;
    ANAnimationHandler* mpHandler = nullptr;
    float mfRetargetScale = 1.0f;
    // The object skeleton's rest transforms, one per bone.
    const CMTransforms* mpRestTransforms = nullptr;
    // Bones that keep their rest translation when retargeting.
    uint8_t maKeepA[kBoneSetBytes] = {};
    uint8_t maKeepB[kBoneSetBytes] = {};
    RZHAnim* mpAnim = nullptr;
};
