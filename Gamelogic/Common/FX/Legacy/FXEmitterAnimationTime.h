// Plays an object's material animations and an animation cue together,
// once, a counted number of times or in a loop, optionally started by a
// zone; an animation event restarts the legacy emitters it names.
#pragma once

#include <cstddef>
#include <cstdint>

#include "Engine/GameObj/GameObjHandle.h"
#include "Engine/Resources/ResourceHandle.h"
#include "Gamelogic/Common/Base/BaseLogic.h"

struct AnimEvent_MsgData;
struct BaseArgs;

class FXEmitterAnimationTime : public BaseLogic {
public:
    // Record fields.
    static constexpr size_t kArgZone = 12;
    static constexpr size_t kArgObject = 16;    // a 3D object
    static constexpr size_t kArgMaterials = 20; // {material at 12, animation at 16}
    static constexpr size_t kArgAnimation = 24; // an animation cue; -1 none
    static constexpr size_t kArgLoop = 28;
    static constexpr size_t kArgPlays = 32; // looping: 0 endless
    static constexpr size_t kEntryMaterial = 12;
    static constexpr size_t kEntryAnimation = 16;
    static constexpr uint32_t kEntrySize = 20;
    // The event's list of legacy emitters to restart.
    static constexpr size_t kEventEmitters = 12;

    static constexpr uint32_t kAnimTreeName = 0xAC0AE35E;
    static constexpr uint32_t kCueNode = 0x5E26D394;
    static constexpr uint32_t kCueFlags = 16;
    static constexpr uint32_t kMaterialAnimMode = 4;
    static constexpr uint32_t kGroupMask = 0x2000;
    static constexpr float kZoneListenInterval = 0.25f;

    static constexpr uint32_t kMsgAnimationEnd = 0;
    static constexpr uint32_t kMsgAnimEvent = 6;
    static constexpr uint32_t kMsgReplay = 0x6492B74A;
    static constexpr uint32_t kMsgActivate = 0x705598E1;
    static constexpr uint32_t kMsgRestart = 0xACD3BB77;
    static constexpr uint32_t kMsgZoneEntered = 0x38B548AC;
    static constexpr uint32_t kMsgLevelRespawn = 0x13E5F310;
    static constexpr uint32_t kMsgDeActivate = 0xF5A9CE6C;
    static constexpr uint32_t kEventRestartEmitters = 0xF186F230;
    // The legacy emitter's repeat message and its payload.
    static constexpr uint32_t kMsgEmitterRepeat = 0x321A0B63;
    struct EmitterRepeat_MsgData {
        uint8_t mucOn;
        float mfFirst;
        float mfSecond;
        uint32_t muiZero;
    };

    explicit FXEmitterAnimationTime(const BaseArgs* args);
    ~FXEmitterAnimationTime() override;

    void Init() override;
    void PostInit() override;
    uint32_t HandleMessage(uint32_t id, void* data) override;

    uint32_t GetPlayCount() const { return muiPlayCount; }

private:
    void StartAnimation();
    void StopAnimation();
    void RemoveZone();
    void AnimationEnded();
    void Reset();
    void RestartEmitters(const AnimEvent_MsgData& event);
    bool IsRunTimeCopy() const;
    const BaseArgs& Entry(const BaseArgs& args, uint32_t i) const;
    uint32_t ReadWord(size_t field, uint32_t fallback) const;

    ResourceHandle mhAnimation = kNoResourceHandle;
    GameObjHandle mhObject = kNoGameObjHandle;
    uint32_t muiPlayCount = 0;
    uint32_t muiMaterialCount = 0;
    GameObjHandle mhZone = kNoGameObjHandle;
    bool mbActiveAtInit = false;
};

BaseObject* GLInstanciateFXEmitterAnimationTime(const BaseArgs* args, uint32_t* first, uint32_t* second);
