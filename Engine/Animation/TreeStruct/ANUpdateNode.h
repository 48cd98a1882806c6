// What the tree walk records for one visited cue or blender: its time step
// and weights, how it is updated, the buffer its pose goes to, its place in
// the tree, the results of its children and, for a cue, its times.
#pragma once

#include <cstdint>

class ANAnimCue;
class ANBlender;
class ANTree;
struct ANAnimBuffer;
struct ANJobFinalizeUpdate;

struct ANUpdateNode {
    static constexpr unsigned int kMaxChildren = 8;
    // States.
    static constexpr uint8_t kStateNothing = 0;
    static constexpr uint8_t kStateNeeded = 1;
    static constexpr uint8_t kStateIgnored = 2;
    // Update flags.
    static constexpr uint32_t kUpdateLoop = 0x1;
    static constexpr uint32_t kUpdateNotifyEnd = 0x2;
    static constexpr uint32_t kUpdateTransitionEnd = 0x4;
    static constexpr uint32_t kUpdateAdditive = 0x8;
    static constexpr uint32_t kUpdateEvents = 0x10;
    static constexpr uint32_t kUpdateTimeOnly = 0x20;
    static constexpr uint32_t kUpdateMeasuredTime = 0x40;
    // Job word: the node kind in bits 28 and 29, the job state in bits 24 to 27.
    static constexpr uint32_t kJobKindMask = 0xF0000000u;
    static constexpr uint32_t kJobStateMask = 0x0F000000u;
    static constexpr uint32_t kJobCue = 0x10000000u;
    static constexpr uint32_t kJobBlender = 0x20000000u;
    static constexpr uint32_t kJobStateNew = 0x01000000u;
    static constexpr uint32_t kJobStateRun = 0x02000000u;
    static constexpr uint32_t kJobNewCue = kJobCue | kJobStateNew;
    static constexpr uint32_t kJobNewBlender = kJobBlender | kJobStateNew;

    uint8_t mucState = kStateNothing;
    float mfTimeStep = 0.0f;
    float mfWeight = 0.0f;
    float mfMoveWeight = 0.0f;
    uint32_t muiUpdateFlags = 0;
    uint32_t muiJob = 0;
    ANAnimBuffer* mpBuffer = nullptr;
    // The pose of the branch to the left, what an additive child builds on.
    ANAnimBuffer* mpBaseBuffer = nullptr;
    ANBlender* mpParentBlender = nullptr;
    // The root node only.
    ANJobFinalizeUpdate* mpFinalize = nullptr;
    ANTree* mpTree = nullptr;
    ANBlender* mpBlender = nullptr;
    float mfBlenderWeight = 0.0f;
    uint32_t muiResultCount = 0;
    ANUpdateNode* mapResults[kMaxChildren] = {};
    ANTree* mpCueTree = nullptr;
    ANAnimCue* mpCue = nullptr;
    float mfNewTime = 0.0f;
    float mfOldTime = 0.0f;
    float mfDuration = 0.0f;
    float mfOverflow = 0.0f;
};
