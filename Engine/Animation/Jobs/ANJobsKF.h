// The keyframe jobs: reading the frame records of a stream into a slot's
// keys, writing the keys' pose into a bone buffer, sending the animation's
// events, and taking the root motion out of a pose.
#pragma once

#include <cstdint>

#include "Engine/Animation/Jobs/ANJobMoveByAnim.h"

class ANAnimationHandler;
class RZHAnim;
struct ANAnimBuffer;
struct ANBoneKF;
struct ANJobReadKF_IN;
struct ANJobReadKF_OUT;
struct CMTransforms;
class GLParamBlock;

// Message 6: one event of a playing animation.
struct AnimEvent_MsgData {
    uint32_t muiAnim;
    uint32_t muiId;
    uint32_t muiZero;
    // The event's parameter record, null without one.
    const GLParamBlock* mpValue;
    float mfTime;
};

struct ANJobReadKF_SendMsg {
    float mfPrevious;
    float mfCurrent;
    // The cutscene playing the animation is being skipped.
    bool mbSkipping;
    ANAnimationHandler* mpHandler;
    const RZHAnim* mpAnim;
};

class ANJobsKF {
public:
    static constexpr unsigned int kMsgAnimEvent = 6;
    // A frame record's header; fewer bytes than this hold no record.
    static constexpr unsigned int kFrameHeaderBytes = 12;
    // The morph-count byte that ends a stream.
    static constexpr uint8_t kEndOfStream = 0xFF;
    static constexpr uint8_t kUnmapped = 0xFF;
    // Event flags.
    static constexpr uint32_t kEventNotWhenSkipping = 0x1;

    // Reads every frame record of the input up to its target time into the
    // slot's keys (the input may be null: nothing is read), then writes the
    // buffer unless told not to. A record that does not fit in the bytes
    // left ends the chunk: everything is counted consumed.
    static void JobReadKF(const ANJobReadKF_IN* in, ANJobReadKF_OUT& out);
    // The pose of the keyed bones and the morph weights at out's time.
    static void JobUpdateBuf(ANJobReadKF_OUT& out);
    static void JobUpdateBufBone(ANJobReadKF_OUT& out, float time, ANBoneKF* key, CMTransforms& transform,
                                 unsigned int bone);
    // Sends message 6 for each event reached since the previous time.
    static void JobSendMsg(const ANJobReadKF_SendMsg& job);
    // The bone's motion since the last call, weighted; buffer gives the pose.
    static void JobMoveByAnim(ANJobMoveByAnim& job, const ANAnimBuffer* buffer);

    static float LinearInterpolation(float time, float start, float length) { return (time - start) / length; }
    // to when the segment is empty or over, else the linear blend.
    static float Interpolate(float time, float start, float end, float from, float to);
};
