// A level object that copies named light objects and animates them by
// itself: a linear rise, hold, fall and hold off cycle, or a fire that
// wanders toward random targets; optionally started when the player
// enters a zone.
#pragma once

#include <cstddef>
#include <cstdint>

#include "Engine/GameLogic/LightInfo.h"
#include "Engine/GameObj/GameObjHandle.h"
#include "Gamelogic/Common/Base/BaseLogic.h"

struct BaseArgs;

// The record is read again at each use, so the object holds only running values: the trackers, the
// timers, the zone handle and the table of copies. Public members give other code the record
// layout and message ids along with read access to the intensity and the copies.
class FXLightAnimated : public BaseLogic {
public:
    // Record fields.
    static constexpr size_t kArgZone = 12;
    // The four times use the unit of dt. In the running cycle, a part whose time is exactly 0 is
    // skipped by the state before it.
    static constexpr size_t kArgRise = 16;
    static constexpr size_t kArgFall = 20;
    static constexpr size_t kArgHoldOn = 24;
    static constexpr size_t kArgHoldOff = 28;
    // The on and off settings form the two ends of each animated value; the fire draws its targets
    // between the same ends.
    static constexpr size_t kArgIntensityOn = 32;
    static constexpr size_t kArgKind = 36; // kKindFire, else linear
    static constexpr size_t kArgEndOn = 40;
    static constexpr size_t kArgEndOff = 44;
    static constexpr size_t kArgStartOn = 48;
    static constexpr size_t kArgStartOff = 52;
    static constexpr size_t kArgDelay = 56;
    static constexpr size_t kArgRiseEffect = 60; // {emitter at 12, bone at 16}
    static constexpr size_t kArgFallEffect = 64;
    static constexpr size_t kArgIntensityOff = 68;
    // A selector: 1 picks kGroupMaskVariant.
    static constexpr size_t kArgGroupMask = 88;
    static constexpr size_t kArgLights = 92; // u32 names of the lights to copy
    // Change per unit of dt, applied alike to the intensity and both distances.
    static constexpr size_t kArgFireSpeed = 96;
    static constexpr size_t kArgFirePeriod = 100;
    static constexpr size_t kEffectEmitter = 12;
    // The last field read from an effect entry, so StartEffect derives the entry size from it; a
    // field added behind it must change that sum.
    static constexpr size_t kEffectBone = 16;

    static constexpr uint32_t kKindFire = 1;
    static constexpr uint32_t kGroupMask = 0x2000;
    // Holds the bit of kGroupMask plus one more: 0x2000 + 0x8000000.
    static constexpr uint32_t kGroupMaskVariant = 0x8002000;
    static constexpr float kZoneListenInterval = 0.25f;
    // A ramp this short or shorter jumps to its end.
    static constexpr float kMinRamp = 1e-6f;

    static constexpr uint32_t kMsgReInit = 18;
    static constexpr uint32_t kMsgLevelRespawn = 0x13E5F310;
    static constexpr uint32_t kMsgRespawnIfInactive = 0xC48EE08E;
    static constexpr uint32_t kMsgZoneEntered = 0x38B548AC;
    static constexpr uint32_t kMsgActivate = 0x705598E1;
    static constexpr uint32_t kMsgRestart = 0xACD3BB77;
    static constexpr uint32_t kMsgDeActivate = 0xF5A9CE6C;

    // The values are the slots filled by the constructor's SetStateFn calls, and STATE_COUNT is
    // the number handed to BaseLogic, so it must stay last and a new state needs its own
    // SetStateFn call.
    enum State_e : uint32_t {
        STATE_WAIT = 0,
        STATE_RISE = 1,
        STATE_HOLD_ON = 2,
        STATE_FALL = 3,
        STATE_HOLD_OFF = 4,
        STATE_FIRE = 5,
        STATE_COUNT = 6,
    };

    explicit FXLightAnimated(const BaseArgs* args);
    ~FXLightAnimated() override;

    void Init() override;
    void PostInit() override;
    uint32_t HandleMessage(uint32_t id, void* data) override;

    float GetIntensity() const { return mfIntensity; }
    uint32_t GetCopyCount() const { return muiCopyCount; }
    // An index at or past the count gives kNoGameObjHandle, including before the copies exist.
    GameObjHandle GetCopy(uint32_t i) const { return i < muiCopyCount ? mphCopies[i] : kNoGameObjHandle; }

private:
    static constexpr uint32_t kFlagRising = 0x1;
    // Written by PostInit and read by Respawn.
    static constexpr uint32_t kFlagActiveAtStart = 0x2;

    float Read(size_t field) const;
    void InitLight();
    void RegisterZone();
    void RemoveZone();
    void WriteToCopies(bool deactivate = false);
    void StartEffect(size_t field);
    void SetTrackers(bool on);
    void Ramp(float dt, float direction);
    void StopLightAnimated();
    void Respawn();
    void EnterRiseOrFire();

    void PreUpdate(float dt);
    void EnterWait(uint32_t previous);
    void UpdateWait(float dt);
    void EnterLightIn(uint32_t previous);
    void UpdateLightIn(float dt);
    void EnterLightPendingOn(uint32_t previous);
    void UpdateLightPendingOn(float dt);
    void EnterLightOut(uint32_t previous);
    void UpdateLightOut(float dt);
    void EnterLightPendingOff(uint32_t previous);
    void UpdateLightPendingOff(float dt);
    void EnterFireLight(uint32_t previous);
    void UpdateFireLight(float dt);

    // Working block for reading and writing light settings, shared by all the copies.
    LightInfo mTemplate;
    // Time since the current state was entered; the fire state uses mfFireClock instead.
    float mfTime = 0.0f;
    // Doubles as the "is registered" mark for RegisterZone and RemoveZone.
    GameObjHandle mhZone = kNoGameObjHandle;
    uint32_t muiAnimFlags = 0;
    // The tracked values as last computed; WriteToCopies carries them to the lights.
    float mfIntensity = 0.0f;
    float mfAttEnd = 0.0f;
    float mfAttStart = 0.0f;
    float mfIntensityTarget = 0.0f;
    float mfAttEndTarget = 0.0f;
    float mfAttStartTarget = 0.0f;
    // Length of the ramp in progress, set on entry to the rise or fall state.
    float mfDuration = 0.0f;
    float mfFireClock = 0.0f;
    // Owned by this object and freed in the destructor with the tag it was allocated under. Only
    // the first muiCopyCount entries are valid.
    GameObjHandle* mphCopies = nullptr;
    uint32_t muiCopyCount = 0;
};

BaseObject* GLInstanciateFXLightAnimated(const BaseArgs* args, uint32_t* first, uint32_t* second);
