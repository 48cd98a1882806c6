// What every animation slot shares: the resource it plays (one reference),
// its type, state and play flags, its anchor bone, and its time, pending
// time change, speed and weight, with the rules for advancing and setting
// time. The slot types derive from it.
#pragma once

#include <cstdint>

#include "Engine/Animation/AnimationType.h"

class ANAnimationHandler;
class AnimPlayInfo;
class BUSphere;
class RZResource;
struct ANAnimBuffer;
struct ANUpdateNode;
struct AnimCueParams;

class ANAnimSlot {
public:
    // States.
    static constexpr uint8_t kStatePlaying = 0;
    static constexpr uint8_t kStateStopped = 1;
    static constexpr uint8_t kStateHeld = 4;
    // Play flags.
    static constexpr uint32_t kFlagLoop = 0x1;
    static constexpr uint32_t kFlagHoldEnd = 0x8;
    static constexpr uint32_t kFlagMeasuredTime = 0x2000;
    static constexpr uint32_t kFlagCutsceneKeys = 0x10000;
    static constexpr uint32_t kFlagAdvanceHeld = 0x20000;
    static constexpr uint32_t kNoBone = 255;

    explicit ANAnimSlot(AnimationType_e type) : mucType(type) {}
    // Releases the resource reference.
    virtual ~ANAnimSlot();
    ANAnimSlot(const ANAnimSlot&) = delete;
    ANAnimSlot& operator=(const ANAnimSlot&) = delete;

    // Time 0, the request's start time pending, its values, playing.
    virtual void Play(ANAnimationHandler& handler, AnimPlayInfo& info);
    virtual void Stop(ANAnimationHandler& handler);
    // Non-zero when the node's buffer was produced.
    virtual int Update(ANAnimationHandler& handler, ANUpdateNode& node) = 0;
    // 1 when it filled the sphere.
    virtual int UpdateBSphere(ANAnimationHandler& handler, BUSphere& sphere);
    virtual float GetDuration() const = 0;
    // A pose of the slot's own that the cue's node writes into (a held pose,
    // a sub-tree's buffer); null for slots that write the cue's buffer.
    virtual ANAnimBuffer* GetLentBuffer(ANAnimationHandler& handler);
    // The handle of the sub-tree the slot plays, -1 for other slots.
    virtual int GetTreeHandle() const;

    // The time this update advances by, 0 while held (transitions excepted,
    // or with kFlagAdvanceHeld) or without a positive speed.
    float GetDeltaT(float dt, bool useEngineTime, float& inverseSpeed) const;
    // Records the change to the validated time, applied at the next update.
    void SetTime(float t);
    // Applies a pending change; returns the time.
    float SetTimeApply(ANAnimationHandler& handler, ANAnimBuffer* buffer);
    bool IsAdditive() const;
    // Time, speed, weight and play flags into the record.
    void GetParams(AnimCueParams& params) const;
    bool IsTransition() const;

    // Takes a reference on the resource, dropping the previous one.
    void SetResource(RZResource* resource);
    // Keeps the caller's reference on the resource, dropping the previous one.
    void AdoptResource(RZResource* resource);
    RZResource* GetResource() const { return mpResource; }
    AnimationType_e GetType() const { return static_cast<AnimationType_e>(mucType); }

    uint8_t mucState = kStateStopped;
    uint32_t muiFlags = 0;
    uint32_t muiBone = kNoBone;
    float mfTime = 0.0f;
    float mfPendingTime = 0.0f;
    float mfSpeed = 1.0f;
    float mfWeight = 1.0f;

private:
    RZResource* mpResource = nullptr;
    uint8_t mucType;
};
