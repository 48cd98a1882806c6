// The playback of one material animation on one owner (a 3D object or a
// world octree): which animation of which material plays, its speed and
// looping, each channel's time and current key, the values the renderer
// applies, one queued follow-up, and the end message to a chosen object.
#pragma once

#include <cstdint>

#include "Engine/Animation/ANMaterialAnimResult.h"
#include "Engine/GameObj/GameObjHandle.h"
#include "Engine/Graphics/CMMaterialEnums.h"

class GRMaterial;
class GRMaterialAnimation;
struct GetObjParams;
struct MaterialAnimChannel;
struct MaterialKeyFrameData;

// Material index << 16 | animation index within that material.
using MaterialAnimHandle = uint32_t;
constexpr MaterialAnimHandle kNoMaterialAnimHandle = 0xFFFFFFFFu;

// Message 35: an animation ended.
struct ANMaterialAnimEnd_MsgData {
    MaterialAnimHandle mhAnim;
    uint32_t muiMaterialIndex;
    GameObjHandle mhOwner;
    MaterialAnimHandle mhQueued;
};
static_assert(sizeof(ANMaterialAnimEnd_MsgData) == 16, "message 35 carries four words");

class ANMaterialAnim {
public:
    static constexpr uint32_t kMsgMaterialAnimEnd = 35;
    // State flags.
    static constexpr uint32_t kFlagEnabled = 0x1;
    static constexpr uint32_t kFlagPaused = 0x2;
    static constexpr uint32_t kFlagLoop = 0x4;
    static constexpr uint32_t kFlagEvaluateOnce = 0x8;
    static constexpr uint32_t kFlagClearValues = 0x10;
    static constexpr uint32_t kFlagSendingEnd = 0x80000000u;
    // Play flags.
    static constexpr unsigned kPlayLoop = 0x1;
    static constexpr unsigned kPlayQueue = 0x2;
    static constexpr unsigned kPlayEndMessage = 0x4;
    static constexpr unsigned kPlayNoRestart = 0x8;
    // Channel time slots: six texture transforms, four colours, kinds 2-7.
    static constexpr unsigned kTextureSlots = ANMaterialAnimResult::kTransforms;
    static constexpr unsigned kColorSlots = ANMaterialAnimResult::kColors;
    static constexpr unsigned kKindSlots = 6;
    static constexpr unsigned kSlots = kTextureSlots + kColorSlots + kKindSlots;

    ANMaterialAnim();

    // Flags: bit 0 loop, bit 1 queue behind the playing animation, bit 2 send
    // the end message to target, bit 3 keep a playing animation. -1 when a
    // new animation starts; the playing handle (bit 3) or the current flags
    // (queued) otherwise.
    int Play(MaterialAnimHandle handle, unsigned flags, GameObjHandle target, GetObjParams* params);
    // Flags become 1 (keepValues: the values stay applied) or 0.
    void Stop(bool keepQueued, bool keepValues);
    void Update(float dt, GRMaterial* const* materials, unsigned count, GameObjHandle owner);

    // The playing animation's record, or null.
    const GRMaterialAnimation* GetMaterialAnimation(GRMaterial* const* materials, unsigned count) const;
    // The latest channel time, at least 0.
    float GetTime() const;
    // Every channel time, evaluated at the next update even when paused.
    void SetTime(float time);
    void SetPaused(bool paused);

    // 1 with a key pair around time, 0 when the channel has ended (key and
    // next are then the key it ended on). time is wrapped when looping.
    int UpdateKeyFrameData(const MaterialAnimChannel* channel, bool loop, float& time,
                           const MaterialKeyFrameData** key, const MaterialKeyFrameData** next);
    void InterpolateKF(unsigned slot, CMMaterialAnimationTypes_e kind, float f, const MaterialKeyFrameData* key,
                       const MaterialKeyFrameData* next);

    bool IsPlaying() const { return mhPlaying != kNoMaterialAnimHandle; }
    uint32_t GetFlags() const { return muiFlags; }
    MaterialAnimHandle GetPlaying() const { return mhPlaying; }
    MaterialAnimHandle GetQueued() const { return mhQueued; }
    float GetSpeed() const { return mfSpeed; }
    void SetSpeed(float speed) { mfSpeed = speed; }
    const ANMaterialAnimResult& GetValues() const { return mValues; }

    // The owner's record this player serves, and the owner's list links.
    void* mpOwnerRecord = nullptr;
    ANMaterialAnim* mpNext = nullptr;
    ANMaterialAnim* mpPrev = nullptr;

private:
    // The time slot of a channel; kSlots for a kind or slot out of range.
    static unsigned SlotOf(const MaterialAnimChannel& channel);
    void ClearQueue();
    void EvaluateTransform(const MaterialAnimChannel& channel, unsigned slot, float f,
                           const MaterialKeyFrameData& key, const MaterialKeyFrameData& next);
    void EvaluateChannel(const MaterialAnimChannel& channel, float step, bool& ended);
    void End(GameObjHandle owner);

    uint32_t muiFlags = 0;
    float mfSpeed = 1.0f;
    GameObjHandle mhTarget = kNoGameObjHandle;
    MaterialAnimHandle mhPlaying = kNoMaterialAnimHandle;
    ANMaterialAnimResult mValues;
    uint32_t muiQueuedFlags = kFlagEnabled;
    GameObjHandle mhQueuedTarget = kNoGameObjHandle;
    MaterialAnimHandle mhQueued = kNoMaterialAnimHandle;
    float mafTimes[kSlots] = {};
    // Index of each channel's current key, -1 for none.
    int32_t maiKeys[kSlots];
};
