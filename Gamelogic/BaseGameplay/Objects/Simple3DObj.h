// The generic logic of a plain placed 3D object (a prop, debris, a cocoon):
// it remembers where it was placed and puts itself back there on reset,
// optionally resets its rigid body from its record, throttles its updates by
// distance, plays a sound once or on a timer, starts a few effects at bones,
// can wait a random delay or for the hero to enter a zone before it resets,
// fades out and deactivates on request, and answers a few queries.
#pragma once

#include <cstddef>
#include <cstdint>

#include "BaseUtils/Math/BUVector3.h"
#include "Engine/Audio2/ADAudioTypes.h"
#include "Engine/GameObj/GameObjHandle.h"
#include "Gamelogic/Common/Base/BaseLogic.h"
#include "Gamelogic/Common/Manager/ZoneManager.h"

struct BaseArgs;
struct UpdateFrequencyParams;

class Simple3DObj : public BaseLogic {
public:
    enum State_e : uint32_t { STATE_ACTIVE = 0, STATE_FADE = 1, STATE_INACTIVE = 2, STATE_COUNT = 3 };
    // Fade flags.
    static constexpr uint8_t kFadeFinished = 0x1;
    static constexpr uint8_t kFadeDeactivates = 0x2;

    // Argument record.
    static constexpr size_t kSetUpdateFrequencyOffset = 12; // u32 bool
    static constexpr size_t kFadeValue0Offset = 16;         // u32
    static constexpr size_t kFadeValue1Offset = 20;         // u32
    static constexpr size_t kStartFadingOffset = 24;        // u32 bool
    static constexpr size_t kFadeTimeOffset = 28;           // f32 s
    static constexpr size_t kFadeValue2Offset = 32;         // u32
    static constexpr size_t kResetPhysicsOffset = 36;       // u32 bool
    static constexpr size_t kMassOffset = 40;               // f32
    static constexpr size_t kPhysicParamAOffset = 56;       // f32: friction
    static constexpr size_t kPhysicParamBOffset = 60;       // f32: angular damping
    static constexpr size_t kGravityOffset = 64;            // 3 x f32
    static constexpr size_t kPhysicParamCOffset = 76;       // f32: restitution
    static constexpr size_t kPhysicParamDOffset = 80;       // f32: time to sleep
    static constexpr size_t kPhysicParamEOffset = 84;       // f32: linear sleep speed
    static constexpr size_t kPhysicParamFOffset = 88;       // f32: angular sleep speed
    static constexpr size_t kHasMassOffset = 92;            // u32 bool
    static constexpr size_t kRespawnOnLevelRespawnOffset = 96;
    static constexpr size_t kSoundDelayMinOffset = 100;   // f32 s
    static constexpr size_t kSoundDelayMaxOffset = 104;   // f32 s
    static constexpr size_t kSoundOnTimerOffset = 108;    // u32 bool
    static constexpr size_t kCollideWithAllOffset = 112;  // u32 bool
    static constexpr size_t kPrimitivesOffset = 116;      // u32 name list
    static constexpr size_t kQueryValueOffset = 120;      // u32
    static constexpr size_t kExtraGroupMaskOffset = 124;  // u32 bool
    static constexpr size_t kQueryFlagOffset = 128;       // u32 bool
    static constexpr size_t kEffectsOffset = 132;         // effect entries
    static constexpr size_t kRespawnDelayMinOffset = 136; // f32 s
    static constexpr size_t kRespawnDelayMaxOffset = 140; // f32 s
    static constexpr size_t kRespawnZoneNameOffset = 144; // u32 name hash
    static constexpr size_t kKillCopiesOnLevelRespawnOffset = 148;
    static constexpr size_t kSoundNameOffset = 152; // u32 name hash
    // An effect entry: the template emitter's name hash and the bone's.
    static constexpr size_t kEffectEmitterOffset = 12;
    static constexpr size_t kEffectBoneOffset = 16;
    static constexpr unsigned kMaxEffects = 5;

    // Timer user ids.
    static constexpr uint32_t kRespawnTimerId = 0;
    static constexpr uint32_t kSoundTimerId = 1;
    static constexpr uint32_t kSleepTimerId = 0xC04D5B9D;
    static constexpr uint32_t kNoTimer = 0xFFFFFFFFu;
    // A respawn delay at or below this resets at once.
    static constexpr float kfImmediateDelay = 0.001f;

    static constexpr uint32_t kMsgArgsReplaced = 18;
    static constexpr uint32_t kMsgLevelRespawn = 0x13E5F310;
    static constexpr uint32_t kMsgPlaySound = 0x318C7A29;
    static constexpr uint32_t kMsgKill = 0x31BCBBDD;
    static constexpr uint32_t kMsgZoneEntered = ZoneManager::kMsgZoneEntered;
    static constexpr uint32_t kMsgFade = 0x7CC00014;
    static constexpr uint32_t kMsgQueryFlag = 0x7EC041D6;
    static constexpr uint32_t kMsgSetHasMass = 0xB7ED1DAB;
    static constexpr uint32_t kMsgRespawn = 0xBA62D7E5;
    static constexpr uint32_t kMsgQueryValue = 0xCA56E456;
    static constexpr uint32_t kMsgSetLinkedObject = 0xF4B97F12;
    static constexpr uint32_t kMsgRegisterZone = 0xF78F9C91;
    // To the linked object when the body goes to sleep.
    static constexpr uint32_t kMsgLinkedAsleep = 0x712BFD5D;

    static constexpr uint32_t kGroupId = 16;
    static constexpr uint32_t kGroupLevelRespawn = 0x2000;
    static constexpr uint32_t kGroupExtra = 0x400000;
    static constexpr float kfZoneListenInterval = 0.25f;

    // The fade message's payload.
    struct Fade_MsgData {
        uint32_t muiValues[3];
        float mfStartTime;
        uint8_t mucDeactivate;
    };

    explicit Simple3DObj(const BaseArgs* args);
    ~Simple3DObj() override;

    void Init() override;
    uint32_t HandleMessage(uint32_t id, void* data) override;

    virtual void Reset();
    virtual void ResetUpdateFrequency();
    virtual void ResetRigidBodyPhysic();
    virtual void HandleZoneEntered(const ZoneManager::ZoneReport_MsgData& report);

    const BaseArgs* GetRecord() const { return mpRecord; }
    uint32_t GetRespawnTimer() const { return muiRespawnTimer; }
    uint32_t GetSoundTimer() const { return muiSoundTimer; }
    GameObjHandle GetRespawnZone() const { return mhRespawnZone; }
    GameObjHandle GetLinkedObject() const { return mhLinkedObject; }
    AudioHandle GetSound() const { return muiSound; }
    uint8_t GetFadeFlags() const { return mucFadeFlags; }
    uint32_t GetFadeValue(unsigned i) const { return mauiFadeValues[i]; }

protected:
    // Saves the placement and clears the fade and timer state.
    void InitParams();
    void HandleRespawn();
    void RegisterRespawnZone();
    bool WaitsForRespawnZone() const;
    // The distance tables both classes set, scaled by the bounding radius.
    static void BuildUpdateFrequency(UpdateFrequencyParams& out);
    template <class T>
    T Field(size_t offset, T fallback) const
    {
        return mpRecord != nullptr ? mpRecord->ReadField<T>(offset, fallback) : fallback;
    }
    void SetRecord(const BaseArgs* record) { mpRecord = record; }

private:
    void EnterFade(uint32_t previous);
    void UpdateFade(float dt);
    void EnterInactive(uint32_t previous);
    void StartRespawnTimer();
    void StartSoundTimer();
    void PlaySound();
    void StartEffects();
    uint8_t HandleTimer(uint32_t userId);
    void HandleFade(const Fade_MsgData& fade);

    const BaseArgs* mpRecord;
    float mfFadeTimer = 0.0f;
    uint8_t mucFadeFlags = 0;
    AudioHandle muiSound;
    BUVector3 mInitialUp;
    BUVector3 mInitialAt;
    BUVector3 mInitialPos;
    uint32_t muiRespawnTimer = kNoTimer;
    uint32_t muiSoundTimer = kNoTimer;
    GameObjHandle mhRespawnZone = kNoGameObjHandle;
    GameObjHandle mhLinkedObject = kNoGameObjHandle;
    // Written by the fade message; read by nobody here.
    uint32_t mauiFadeValues[3] = {};
};

BaseObject* GLInstanciateSimple3DObj(const BaseArgs* args, uint32_t* first, uint32_t* second);
