// The older logic of an engine particle emitter: a life cycle run by
// one-shot timers (start delay, emission periods of random length with a
// random orientation and an offset, repeats after random pauses, a death
// delay and a fade-out, then removal), zones that start and stop it, force
// fields that follow a reference object, particles that ride a path, a
// motion trail per particle, a far distance from a reference object,
// templates copied and actions sent at each emission start, and a looping
// sound kept alive by the listener's distance.
#pragma once

#include <cstddef>
#include <cstdint>

#include "Engine/Audio2/ADAudioTypes.h"
#include "Engine/GameObj/GOSpline.h"
#include "Engine/GameObj/GameObjHandle.h"
#include "Gamelogic/Common/Base/BaseLogic.h"

// ActionContext is used here only through a pointer and EmitterUserUpdate_MsgData only through
// references, so an incomplete type is enough. Code that reads their members must include the real
// definitions.
struct ActionContext;
struct APIParticleData;
struct EmitterUserUpdate_MsgData;

// Phases, timers and state slots work side by side. muiPhase holds the point reached in the life
// cycle, a single muiTimer field stands for the pending one-shot timer, and the fade-out and the
// sound have update methods of their own that take a time step. A change to one path, such as
// pausing, has to leave all of these consistent with each other.
class FXEmitter_deprecated : public BaseLogic {
public:
    // Record fields.
    static constexpr size_t kArgDurationMax = 12;
    // These constants are byte offsets into the record, so their values are tied to its layout and
    // can't be renumbered freely. Minimum and maximum of one range are often far apart: the start
    // delay has its minimum at 16 and its maximum at 112, the duration its minimum at 52 and its
    // maximum at 12.
    static constexpr size_t kArgStartDelayMin = 16;
    static constexpr size_t kArgDeathDelay = 20;
    // The three rotation minimums lie at 24, 28 and 32, and their maximums in the same axis order
    // at 168, 172 and 176, so each maximum is 144 bytes after its minimum.
    static constexpr size_t kArgRotRightMin = 24;
    static constexpr size_t kArgRotAtMin = 28;
    static constexpr size_t kArgRotUpMin = 32;
    static constexpr size_t kArgRepeat = 36;
    static constexpr size_t kArgRepeatPauseMin = 40;
    static constexpr size_t kArgRepeatPauseMax = 44;
    static constexpr size_t kArgRepeatLimit = 48;
    static constexpr size_t kArgDurationMin = 52;
    static constexpr size_t kArgPreSimulation = 56;
    static constexpr size_t kArgReference = 60;
    static constexpr size_t kArgFieldFlags = 64;
    static constexpr size_t kArgStartZone = 68;
    static constexpr size_t kArgStopZone = 72;
    static constexpr size_t kArgStopSoundOnPause = 76;
    static constexpr size_t kArgRespawnRemovesCopy = 80;
    static constexpr size_t kArgKeepStartZone = 84;
    // The next field starts at 100, which leaves 12 bytes here, room for three four-byte values
    // rather than one.
    static constexpr size_t kArgOffset = 88;
    static constexpr size_t kArgEmissionScale = 100;
    // Eight bytes lie between this offset and the next one at 112, unlike the usual four.
    static constexpr size_t kArgFieldEnable = 104;
    static constexpr size_t kArgStartDelayMax = 112;
    static constexpr size_t kArgPath = 116;
    static constexpr size_t kArgTwist = 120;
    static constexpr size_t kArgPathStart = 124;
    static constexpr size_t kArgPathEnd = 128;
    static constexpr size_t kArgPathStartBone = 132;
    static constexpr size_t kArgPathEndBone = 136;
    static constexpr size_t kArgPathPoints = 140;
    static constexpr size_t kArgPathLeg = 144;
    static constexpr size_t kArgTrail = 148;
    static constexpr size_t kArgTrailValue = 152;
    static constexpr size_t kArgTrailEmissions = 156;
    static constexpr size_t kArgPathEmissions = 160;
    static constexpr size_t kArgVariantMask = 164;
    static constexpr size_t kArgRotRightMax = 168;
    static constexpr size_t kArgRotAtMax = 172;
    static constexpr size_t kArgRotUpMax = 176;
    static constexpr size_t kArgTemplates = 180;
    static constexpr size_t kArgScaleWithEngine = 184;
    static constexpr size_t kArgActions = 188;
    static constexpr size_t kArgFadeOutMin = 192;
    static constexpr size_t kArgFadeOutMax = 196;
    static constexpr size_t kArgSound = 200;
    static constexpr size_t kArgStopSound = 204;

    // Small ids and large 32-bit ids share one number space, because HandleMessage receives them
    // all through the same parameter. A new id must differ from all of them.
    static constexpr uint32_t kMsgTimer = 5;
    static constexpr float kZoneListenInterval = 0.25f;
    static constexpr uint32_t kMsgReInit = 18;
    static constexpr uint32_t kMsgPostUpdate = 31;
    static constexpr uint32_t kMsgRespawn = 0x13E5F310;
    static constexpr uint32_t kMsgKillCopy = 0xC48EE08E;
    static constexpr uint32_t kMsgKillCopyFaded = 0x7058A819;
    static constexpr uint32_t kMsgActivate = 0x705598E1;
    static constexpr uint32_t kMsgRestart = 0xACD3BB77;
    static constexpr uint32_t kMsgDeActivate = 0xF5A9CE6C;
    static constexpr uint32_t kMsgPause = 0x20CE505D;
    static constexpr uint32_t kMsgSetRepeat = 0x321A0B63;
    static constexpr uint32_t kMsgEnableFields = 0x1BAE9201;
    static constexpr uint32_t kMsgSetOpacity = 0x875A058E;
    static constexpr uint32_t kMsgStartSound = 0x318C7A29;
    static constexpr uint32_t kMsgCopyTemplates = 0x4A0AEFC8;
    static constexpr uint32_t kMsgTellCopy = 0x2E29F84C;
    static constexpr uint32_t kMsgZoneEntered = 0x38B548AC;
    static constexpr uint32_t kMsgZoneLeft = 0x405388E7;
    static constexpr uint32_t kMsgSetRefObject = 0x94D9120C;
    static constexpr uint32_t kMsgUpdateMotionTrails = 0xA0284BAB;
    // Action ids are a separate set from the message ids above: actions arrive through
    // HandleAction, inside an ActionContext.
    static constexpr uint32_t kActionResume = 0xC625E9DA;
    static constexpr uint32_t kActionStart = 0x06440898;
    static constexpr uint32_t kActionDie = 0x2DC3DF71;
    static constexpr uint32_t kActionPause = 0x6EC71CB0;

    static constexpr uint32_t kMaskEffect = 0x2000;
    // This mask contains kMaskEffect plus the bit 0x8000000. Testing for a nonzero result is not
    // enough to find both bits: 0x2000 & 0x8002000 gives 0x2000, although the upper bit is
    // missing. A full match needs a comparison with the whole mask.
    static constexpr uint32_t kMaskEffectVariant = 0x8002000;
    static constexpr uint32_t kEmissionFlagUserUpdate = 0x200;
    static constexpr uint32_t kEmitterFlagStopped = 0x1;
    // Sizes both trail arrays, so a valid emission index runs from 0 to 7.
    static constexpr uint32_t kMaxEmissions = 8;
    static constexpr uint32_t kMaxFields = 32;
    // Only the first fields can follow the reference object.
    static constexpr uint32_t kFieldBits = 8;
    static constexpr uint32_t kMaxPathPoints = 5;
    // Marks "no timer" in muiTimer. Zero can't serve for that, since TIMER_START_DELAY is 0.
    static constexpr uint32_t kNone = 0xFFFFFFFFu;

    // The numbers don't follow the order of life: a repeating emitter goes from 2 to 5 and back to
    // 2. Compare phases for equality, not with less or greater.
    enum Phase_e : uint32_t {
        PHASE_INITIAL = 0,
        PHASE_DELAY = 1,
        PHASE_EMITTING = 2,
        PHASE_FADING = 3,
        PHASE_DYING = 4,
        PHASE_REPEAT_PAUSE = 5,
    };
    enum Timer_e : uint32_t {
        TIMER_START_DELAY = 0,
        TIMER_DURATION = 1,
        TIMER_REPEAT_PAUSE = 2,
        TIMER_DEATH_DELAY = 3,
        TIMER_FADE_OUT = 4,
    };
    // State 5 has no functions: a paused emitter's main slot rests there.
    enum State_e : uint32_t { STATE_FADE_OUT = 3, STATE_PAUSED = 5, STATE_SOUND = 6, STATE_COUNT = 7 };
    // Two slots let the sound state run beside whatever state the main slot is in, including the
    // paused one.
    enum Slot_e : uint32_t { SLOT_MAIN = 0, SLOT_SOUND = 1, SLOT_COUNT = 2 };

    // Payload of kMsgSetRepeat.
    struct SetRepeat_MsgData {
        uint8_t mucRepeat;
        float mfPauseMin;
        float mfPauseMax;
        uint32_t muiLimit;
    };

    // One particle's trail: the trail id and the particle's last age.
    struct ParticleTrail {
        uint32_t muiTrail;
        float mfAge;
    };

    explicit FXEmitter_deprecated(const BaseArgs* args);
    ~FXEmitter_deprecated() override;

    void Init() override;
    void PostInit() override;
    // The id alone tells what data points to, so each case must cast to the payload type that
    // belongs to its message.
    uint32_t HandleMessage(uint32_t id, void* data) override;
    uint32_t HandleAction(const ActionContext* context) override;

    uint32_t GetPhase() const { return muiPhase; }
    uint32_t GetRepeatCount() const { return muiRepeatCount; }
    AudioHandle GetSoundHandle() const { return mhSound; }
    GameObjHandle GetOldPath() const { return mhOldPath; }
    GameObjHandle GetStartZone() const { return mhStartZone; }
    uint32_t GetTrailCount(uint32_t emission) const;
    // The array has as many entries as GetTrailCount returns for the same emission. Don't keep the
    // pointer, as FreeTrails can release the array behind it.
    const ParticleTrail* GetTrails(uint32_t emission) const;

private:
    void Construct();
    void StartTimer(uint32_t id, float duration);
    // Takes no id, because only one timer is tracked at a time, the one in muiTimer.
    void KillTimer();
    void Start();
    void StartEmission();
    void Emit();
    void Die();
    void Pause(bool pause);
    void PauseOrRemember();
    void StopAudio(bool immediate);
    void Respawn();
    // Gets no argument, so what has run out must be worked out from the stored members.
    void OnTimer();
    void OnZoneEntered(GameObjHandle zone);
    void OnZoneLeft(GameObjHandle zone);
    void RegisterStartZone();
    void RegisterStopZone();
    // Takes the handle by reference, so it can clear the caller's own member, mhStartZone or
    // mhStopZone.
    void RemoveZone(GameObjHandle& zone);
    // Accepts a plain function pointer, so a lambda that captures won't convert; whatever the
    // callback needs besides the emission has to travel in value.
    void ForEachEmission(void (*fn)(uint32_t emission, float value), float value) const;
    void InitFields();
    void UpdateFields();
    void SetClipDist(GameObjHandle object, float distance);
    void StartSound();
    void CopyTemplates();
    void OnPostUpdate(EmitterUserUpdate_MsgData& update);
    bool HasPath() const;
    GameObjHandle ComputeNewSpline();
    void UpdateSplinePath(EmitterUserUpdate_MsgData& update);
    void MoveAlongPath(EmitterUserUpdate_MsgData& update);
    // The update is const here, while the path methods above take it as mutable: trails follow the
    // particles, the path moves them.
    void UpdateMotionTrails(const EmitterUserUpdate_MsgData& update);
    void FreeTrails();
    void FreeTrails(uint32_t emission);
    void ReInit();
    void UpdateSound(float dt);
    void EnterFadeOut(uint32_t previous);
    void UpdateFadeOut(float dt);

    float ReadFloat(size_t field) const;
    uint32_t ReadWord(size_t field, uint32_t fallback) const;
    // Any nonzero word counts as true, and the fallback of 0 makes a field without a value read as
    // false.
    bool ReadFlag(size_t field) const { return ReadWord(field, 0) != 0; }
    bool EmissionListed(size_t field, uint32_t emission) const;

    GameObjHandle mhSelf = kNoGameObjHandle;
    uint32_t muiPhase = PHASE_INITIAL;
    AudioHandle mhSound = kInvalidAudioHandle;
    uint32_t muiTimer = kNone;
    // Counting starts at 1, not 0, which matters when comparing it with muiRepeatLimit.
    uint32_t muiRepeatCount = 1;
    GameObjHandle mhReference = kNoGameObjHandle;
    uint32_t muiFieldFlagCount = 0;
    GameObjHandle mhNewPath = kNoGameObjHandle;
    GameObjHandle mhOldPath = kNoGameObjHandle;
    // Indexed by emission together with mauiTrailCounts. A null pointer and a count of zero mean
    // no trails, and both entries must change together.
    ParticleTrail* mapTrails[kMaxEmissions] = {};
    uint32_t mauiTrailCounts[kMaxEmissions] = {};
    GameObjHandle mhStartZone = kNoGameObjHandle;
    GameObjHandle mhStopZone = kNoGameObjHandle;
    // This range and the limit below have counterparts both in the record and in
    // SetRepeat_MsgData, so the values in use can differ from the record's.
    float mfRepeatPauseMin = 0.0f;
    float mfRepeatPauseMax = 0.0f;
    uint32_t muiRepeatLimit = 0;
    float mfFadeTime = 0.0f;
    float mfFadeDuration = 0.0f;
    float mfOpacity = 1.0f;
    int32_t miSoundCountdown = 0;
    float mfSoundCutOffSq = 0.0f;
    uint8_t mucFieldBits = 0;
    uint8_t mucFlags = 0;
    // Has no initializer here, unlike the other members, so fill the points before reading them.
    BSplinePoint maPathPoints[kMaxPathPoints];
};

BaseObject* GLInstanciateFXEmitter_deprecated(const BaseArgs* args, uint32_t* first, uint32_t* second);
