// The weakened Saurian of phase 1: afloat and invulnerable, it keeps away
// from the hero by flips along a level spline, each to a point at least 10
// from him, and lands facing him. After the weak time it regains its full
// health and goes back to its combat tree; a scripted web rush of the hero
// hands it to the immobilised move instead.
#pragma once

#include <cstdint>

#include "Engine/GameObj/GameObjHandle.h"
#include "Gamelogic/BossesEnemy/Saurian/SaurianFloat.h"
#include "Gamelogic/Common/Base/BaseModule.h"
#include "Gamelogic/Common/Helper/AnimChannelHelper.h"
#include "Gamelogic/Common/Helper/AnimTreeHelper.h"
#include "Gamelogic/Main/Math/BXMatrix3.h"
#include "Gamelogic/Main/Math/BXVector3.h"

class Saurian;
struct AnimCueEnd_MsgData;
struct LogicModuleEnabled_MsgData;
struct LogicModuleDisabled_MsgData;

class SaurianWeak : public BaseModule {
public:
    enum States_e : uint32_t {
        STATE_IDLE = 0,
        STATE_EVADE = 1,
        STATE_REGEN_FINISH = 2,
        STATE_COUNT = 3,
    };
    static constexpr uint32_t kLayerCount = 1;
    static constexpr uint32_t kMainLayer = 0;

    // Sent to the scripted web-rush listener when a scripted rush starts.
    static constexpr uint32_t kMsgScriptedRush = 0xA6DEF1A4;
    static constexpr uint32_t kMsgAnimEnd = 0;

    // Table entries of the animations and the flips' move channels.
    static constexpr uint32_t kAnimIdle = 13;
    static constexpr uint32_t kAnimFlipBack = 14;
    static constexpr uint32_t kAnimFlipForward = 15;
    static constexpr uint32_t kAnimLandBack = 17;
    static constexpr uint32_t kAnimLandForward = 18;
    static constexpr uint32_t kChannelFlipBack = 0x949E0492;
    static constexpr uint32_t kChannelFlipForward = 0xAE64D898;
    static constexpr float kfIdleBlend = 0.25f;
    static constexpr float kfFlipBlend = 0.2f;

    // Closer than this the Saurian flips away.
    static constexpr float kfKeepAwaySq = 100.0f;
    // Along the spline, a flip covers this much; it never ends past this
    // part of the spline's length, nor within this of its ends while it
    // walks away from the hero.
    static constexpr float kfFlipStep = 7.5f;
    static constexpr float kfSplineEndRatio = 0.9999f;
    static constexpr float kfSplineMargin = 0.01f;
    // A flip lands up to this far aside of the spline.
    static constexpr float kfSideSpread = 2.0f;
    static constexpr float kfRandTop = 32767.0f;
    static constexpr float kfMinLength = 0.000001f;

    SaurianWeak();

    void Activate(LogicModuleEnabled_MsgData& data) override;
    void Deactivate(LogicModuleDisabled_MsgData& data) override;
    uint32_t HandleMessageWhenActive(uint32_t id, void* data) override;
    uint32_t HandleAnimEnd(AnimCueEnd_MsgData* end);

    // Set by the Saurian when a web shot aims at it.
    void SetWebShot() { mucWebShot = 1; }
    bool HasWebShot() const { return mucWebShot != 0; }
    bool GetDirection() const { return mucDirection != 0; }
    void SetDirection(bool forward) { mucDirection = forward ? 1 : 0; }
    float GetTimer() const { return mfTimer; }
    GameObjHandle GetSpline() const { return mhSpline; }
    const BXVector3& GetEndPos() const { return mEndPos; }
    const BXMatrix3& GetEndOri() const { return mEndOri; }

    // Where the next flip lands: along the spline away from the hero.
    void FindEvadeTarget();

private:
    Saurian& Owner() const;
    const BaseArgs* Phase1() const;
    ResourceHandle Anim(uint32_t index) const;
    BXVector3 SplinePos(float distance, float length, BXVector3* dir) const;

    void EnterIdle(uint32_t previous);
    void UpdateIdle(float dt);
    void ExitIdle(uint32_t next);
    void EnterEvade(uint32_t previous);
    void UpdateEvade(float dt);
    void EnterRegenFinish(uint32_t previous);
    void UpdateRegenFinish(float dt);

    SaurianFloat mFloat;
    AnimTreeHelper mAnims;
    AnimChannelHelper mChannel;
    int32_t miChannel = -1;
    float mfChannelFirst = 0.0f;
    float mfChannelLast = 0.0f;
    GameObjHandle mhSpline = kNoGameObjHandle;
    float mfTimer = 0.0f;
    uint8_t mucDirection = 0;
    uint8_t mucWebShot = 0;
    GameObjHandle mhSecondObject = kNoGameObjHandle;
    BXVector3 mStartPos;
    BXMatrix3 mStartOri;
    BXVector3 mEndPos;
    BXMatrix3 mEndOri;
};
