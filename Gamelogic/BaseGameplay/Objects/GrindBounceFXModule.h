// Contact sounds and effects of a rolling or tumbling physics object: a
// grinding sound, with an effect following the contact point, while it
// slides or rolls on the ground; a bounce sound on sudden changes of speed;
// a contact effect at most once per cooldown. The owner gives it its
// parameter record, switches it on and routes the body's environment
// contacts to it.
#pragma once

#include <cstddef>
#include <cstdint>

#include "BaseUtils/Math/BUVector3.h"
#include "Engine/Audio2/ADAudioTypes.h"
#include "Engine/GameObj/GameObjHandle.h"
#include "Gamelogic/Common/Base/BaseModule.h"

struct BaseArgs;
struct PhysicPrimCollisionWithEnv_MsgData;

class GrindBounceFXModule : public BaseModule {
public:
    enum State_e : uint32_t { STATE_ACTIVE = 0, STATE_COUNT = 1 };
    static constexpr uint8_t kGrindFlagOn = 0x1;

    // GrindBounceFXParams, the owner's record.
    static constexpr size_t kContactEffectOffset = 12;      // u32 emitter name hash
    static constexpr size_t kGrindEffectOffset = 16;        // u32 emitter name hash
    static constexpr size_t kContactEffectDelayOffset = 20; // f32 s
    static constexpr size_t kBounceRtpcOffset = 24;         // u32
    static constexpr size_t kGrindRtpcOffset = 28;          // u32
    static constexpr size_t kGrindSoundEventOffset = 32;    // u32 name hash
    static constexpr size_t kBounceSoundEventOffset = 36;   // u32 name hash

    // {12-byte position}: start the contact effect there.
    static constexpr uint32_t kMsgStartContactFx = 0xD928BCA0;
    // A linear speed above this grinds; changes above these bounce.
    static constexpr float kfGrindSpeed = 0.005f;
    static constexpr float kfLinearBounce = 10.0f;
    static constexpr float kfAngularBounce = 1.0f;
    // Grinding stops when contacts stop for longer than this.
    static constexpr float kfGrindTimeout = 0.03f;
    // The ground must lie within this distance below the object to grind.
    static constexpr float kfGroundRay = 2.0f;
    static constexpr float kfFullIntensity = 100.0f;

    GrindBounceFXModule();
    ~GrindBounceFXModule() override;

    uint32_t HandleMessage(uint32_t id, void* data) override;
    void Activate(LogicModuleEnabled_MsgData& data) override;
    void Deactivate(LogicModuleDisabled_MsgData& data) override;
    uint32_t HandleMessageWhenActive(uint32_t id, void* data) override;

    void SetParams(const BaseArgs* params) { mpParams = params; }
    void PlaySFXObjIsGrinding(bool on);
    void PlaySFXObjIsBouncing(bool linear);

    bool IsGrinding() const { return (mucGrindFlags & kGrindFlagOn) != 0; }
    AudioHandle GetGrindSound() const { return muiGrindSound; }
    GameObjHandle GetGrindFx() const { return mhGrindFx; }
    float GetGrindSpeedRef() const { return mfGrindSpeedRef; }
    float GetLinearBounceRef() const { return mfLinearBounceRef; }
    float GetAngularBounceRef() const { return mfAngularBounceRef; }
    bool IsContactFxReady() const { return mbContactFxReady; }

private:
    void EnterActive(uint32_t previous);
    void UpdateActive(float dt);
    void HandleContact(const PhysicPrimCollisionWithEnv_MsgData& contact);
    void SetReferences(float mass);
    // Plays the event on the object with the load-time pause rule; -1
    // without the event or on a killed object.
    AudioHandle PlayEvent(size_t nameOffset) const;
    void SetRtpc(size_t idOffset, float value) const;
    bool GroundBelow() const;
    uint32_t Param(size_t offset, uint32_t fallback) const;

    const BaseArgs* mpParams = nullptr;
    uint8_t mucGrindFlags = 0;
    AudioHandle muiGrindSound = kInvalidAudioHandle;
    float mfPrevLinearSpeed = 0.0f;
    float mfPrevAngularSpeed = 0.0f;
    float mfLinearSpeed = 0.0f;
    float mfAngularSpeed = 0.0f;
    float mfGrindSpeedRef = 0.0f;
    float mfAngularBounceRef = 0.0f;
    float mfLinearBounceRef = 0.0f;
    BUVector3 mLinearVelocity{0.0f, 0.0f, 0.0f};
    BUVector3 mAngularVelocity{0.0f, 0.0f, 0.0f};
    float mfTimeSinceContact = 0.0f;
    GameObjHandle mhContactFx = kNoGameObjHandle;
    GameObjHandle mhGrindFx = kNoGameObjHandle;
    float mfContactFxCooldown = 0.0f;
    bool mbContactFxReady = false;
};
