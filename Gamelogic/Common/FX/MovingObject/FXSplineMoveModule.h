// Runs a copy of an effect along a spline: once, back and forth or from
// the start again with waits at the ends, or at random points of it; the
// effect faces one of six orientations relative to the spline direction.
#pragma once

#include <cstdint>

#include "Engine/Audio2/ADAudioTypes.h"
#include "Engine/GameLogic/GLAPIAudio2.h"
#include "Engine/GameObj/GameObjHandle.h"
#include "Gamelogic/Common/FX/MovingObject/FXModule.h"
#include "Gamelogic/Main/Math/BXVector3.h"

class FXSplineMoveModule : public FXModule {
public:
    static constexpr size_t kArgSpeedMin = 12;
    static constexpr size_t kArgSpline = 16;
    static constexpr size_t kArgRepeat = 20;
    static constexpr size_t kArgRestart = 24;
    static constexpr size_t kArgMostRuns = 28;
    static constexpr size_t kArgRandomPlacement = 32;
    static constexpr size_t kArgWaitMin = 36;
    static constexpr size_t kArgWaitMax = 40;
    static constexpr size_t kArgSpeedMax = 44;
    static constexpr size_t kArgNotify = 48;
    static constexpr size_t kArgParkAtMiddle = 52;
    static constexpr size_t kArgSideOffset = 56;
    static constexpr size_t kArgParticleTypes = 60;
    static constexpr size_t kArgEffect = 64;
    static constexpr size_t kArgOrientation = 68;
    static constexpr size_t kArgStartWait = 72;
    static constexpr size_t kArgEndActions = 76;
    static constexpr size_t kArgSound = 80;

    static constexpr uint32_t kMsgActivate = 0x705598E1;
    static constexpr uint32_t kMsgDeActivate = 0xF5A9CE6C;
    static constexpr uint32_t kMsgRestart = 0xACD3BB77;
    static constexpr uint32_t kMsgPause = 0x20CE505D;
    static constexpr uint32_t kMsgEnd = 0x70D54E04;
    static constexpr uint32_t kMsgFireEndActions = 0x7360A5E5;
    static constexpr uint32_t kMsgResetEmissions = 0x93DBC3C3;
    static constexpr uint32_t kMsgTrailsOff = 0xBA62D7E5;
    static constexpr uint32_t kMsgGetEffect = 0xEA760F21;
    static constexpr uint32_t kMsgSetSpline = 0xF75B4665;
    // To the object named at kArgNotify: a run ended, the module ended.
    static constexpr uint32_t kMsgNotifyRunEnd = 0xB318E662;
    static constexpr uint32_t kMsgNotifyEnd = 0xFC2717AA;

    static constexpr uint32_t kTimerStart = 0;
    static constexpr uint32_t kTimerNextRun = 1;
    static constexpr uint32_t kNoTimer = 0xFFFFFFFFu;
    static constexpr float kStartDistance = 0.01f;
    // Any stop type but a break stops at once.
    static constexpr ADAPIStopHandleType kStopNow = static_cast<ADAPIStopHandleType>(1);
    // Below this speed a run would never end: the particle lives stay.
    static constexpr float kLeastSpeed = 1e-6f;

    static constexpr uint32_t kFlagWaiting = 0x2;
    static constexpr uint32_t kFlagTrailsPending = 0x4;

    enum Orientation_e : uint32_t {
        ORIENT_ALONG = 0,
        ORIENT_BACK = 1,
        ORIENT_SIDE_UP_ALONG = 2,
        ORIENT_SIDE_DOWN_BACK = 3,
        ORIENT_UP = 4,
        ORIENT_DOWN = 5,
    };

    FXSplineMoveModule();
    ~FXSplineMoveModule() override;

    void SetParams(const BaseArgs* block) override;
    void Activate(LogicModuleEnabled_MsgData& data) override;
    uint32_t HandleMessageWhenActive(uint32_t id, void* data) override;
    uint32_t HandleAction(const ActionContext* context) override;

    void OnActivate();
    void Pause(bool on);
    void Deactivate();

    GameObjHandle GetEffect() const { return mhEffect; }
    float GetDistance() const { return mfDistance; }
    float GetSpeed() const { return mfSpeed; }
    uint32_t GetRuns() const { return muiRuns; }

private:
    enum State_e : uint32_t { STATE_MOVE = 0, STATE_RANDOM = 1, STATE_COUNT = 2 };

    void EnterMove(uint32_t previous);
    void UpdateMove(float dt);
    void EnterRandomMove(uint32_t previous);
    void UpdateRandomMove(float dt);
    // Copies the effect once; in travel mode it gets a speed and particle lives.
    void StartFX(bool travel);
    void SetTimeParticleFrequency();
    void UpdateEmitDirectionPos();
    void EndRun();
    void NextRun();
    void End();
    void EffectOff();
    void Notify(uint32_t id) const;
    void PostSelf(uint32_t id) const;
    void StartTimer(uint32_t id);
    void KillTimer();
    void StopSound();
    void PlaySound();
    void SetEffectTrails(bool enable, bool pause) const;
    void KillOwnObject() const;
    bool EffectIsEmitter() const;
    bool EffectIs3dObj() const;
    float DrawWait() const;
    uint32_t Field(size_t offset, uint32_t fallback) const;
    float FieldF(size_t offset) const;

    const BaseArgs* mpBlock = nullptr;
    uint32_t muiRuns = 0;
    float mfDistance = 0.0f;
    float mfLength = 0.0f;
    float mfSpeed = 0.0f;
    uint32_t muiTimer = kNoTimer;
    AudioHandle mhSound = kInvalidAudioHandle;
    GameObjHandle mhSpline = kNoGameObjHandle;
    GameObjHandle mhSource = kNoGameObjHandle;
    GameObjHandle mhEffect = kNoGameObjHandle;
    uint32_t muiFlags = 0;
};
