// Keeps the hero from standing under a boss: while the boss allows it, a
// hero who stays below the boss's head and close to it for a while sets off
// a pulse (a light glows, a sound charges in four marked steps, a short
// silence) that ends in a beam straight down and a growing wave; a hero
// still in reach is hurt and thrown away at 30 degrees.
#pragma once

#include <cstddef>
#include <cstdint>

#include "Engine/GameLogic/BaseArgs.h"
#include "Engine/GameObj/GameObjHandle.h"
#include "Gamelogic/BaseNPC/AI/Knowledge/ProtoBossKnowledgeBank.h"
#include "Gamelogic/BaseNPC/NPC/Boss/BossModule.h"
#include "Gamelogic/BaseVantor/PC/VNCustomHitData.h"
#include "Gamelogic/Common/Audio/VariableSFX.h"
#include "Gamelogic/Main/Math/BXVector3.h"
#include "Gamelogic/Main/Math/Curve.h"

namespace ParamDescBlocks {

struct DestroyerRepulseSettingsArgs : BaseArgs {
    static constexpr size_t kChargeBeginActions = 12;
    static constexpr size_t kAttackActions = 16;
    static constexpr size_t kGlowBeginActions = 20;
    static constexpr size_t kChargeSound = 24;
    static constexpr size_t kBeam = 28;
    static constexpr size_t kBeamStartBone = 32;
    static constexpr size_t kBeamEndBone = 36;
    static constexpr size_t kImpact = 40;
    static constexpr size_t kOriginBone = 44;
    static constexpr size_t kSilenceBeginActions = 48;
    static constexpr size_t kCharge25Actions = 52;
    static constexpr size_t kCharge50Actions = 56;
    static constexpr size_t kCharge75Actions = 60;
    static constexpr size_t kGlowLight = 64;
    static constexpr size_t kSecondLight = 68;
    static constexpr size_t kChargeEndActions = 72;
    static constexpr size_t kAttackEndActions = 76;
    static constexpr size_t kGlowEndActions = 80;
    static constexpr size_t kSilenceEndActions = 84;
    static constexpr size_t kHurtAnims = 92;
    static constexpr size_t kWave = 96;
    static constexpr size_t kHeroHitActions = 100;
    static constexpr size_t kSize = 104;
    // Charge sound element words.
    static constexpr size_t kSoundBone = 12;
    static constexpr size_t kSoundStart = 16;
    static constexpr size_t kSoundStop = 20;
    static constexpr size_t kSoundParameter = 24;
    // Hurt animation element words.
    static constexpr size_t kHurtLaunchAnim = 12;
    static constexpr size_t kHurtLoopAnim = 24;
    static constexpr size_t kHurtLandingAnim = 28;
};

} // namespace ParamDescBlocks

class Boss_RepulseModule : public BossModule {
public:
    using SettingsArgs = ParamDescBlocks::DestroyerRepulseSettingsArgs;

    enum State_e : uint32_t {
        STATE_IDLE = 0,
        STATE_GLOW = 1,
        STATE_CHARGE = 2,
        STATE_SILENCE = 3,
        STATE_ATTACK = 4,
        STATE_POSTATTACK = 5,
        STATE_COUNT
    };

    // The boss's level records in its construction arguments.
    static constexpr size_t kBossArgLevels = 0x84;
    // Level record.
    static constexpr size_t kLevelHitRadius = 12;
    static constexpr size_t kLevelGlowDuration = 16;
    static constexpr size_t kLevelChargeDuration = 20;
    static constexpr size_t kLevelDamage = 24;
    static constexpr size_t kLevelHitType = 28;
    static constexpr size_t kLevelInRangeTime = 32;
    static constexpr size_t kLevelSilenceDuration = 36;
    static constexpr size_t kLevelLaunchSpeed = 40;
    static constexpr size_t kLevelIdleTime = 44;
    static constexpr size_t kLevelDetectionRadius = 48;
    static constexpr size_t kLevelWaveCurve = 52;
    static constexpr uint32_t kLevelSize = 64;

    static constexpr uint32_t kActionSetLevel = 0x77550C74; // three i32 from +12
    static constexpr size_t kActionLevels = 12;
    // To the boss when an attack ends.
    static constexpr uint32_t kMsgAttackEnded = 0x037E006E;
    static constexpr uint32_t kNoName = 0xFFFFFFFFu;

    static constexpr float kfSecondLightRange = 10.0f;
    static constexpr float kfPostAttackTime = 3.0f;
    static constexpr float kfBeamFloorY = -10.0f;
    static constexpr uint32_t kBeamRayMapMask = 1;
    static constexpr uint32_t kAttackCamMask = 15;
    static constexpr float kfMinWaveScale = 0.01f;
    // The hero is thrown 30 degrees above the horizontal.
    static constexpr float kfPushCos = 0.8660254f;
    static constexpr float kfPushSin = 0.5f;
    static constexpr float kfMinPushSquared = 1e-12f;

    Boss_RepulseModule();
    ~Boss_RepulseModule() override;

    // The boss's knowledge bank and its head bone's world position, both
    // refreshed by the boss before this module runs.
    void BindBoss(const ProtoBossKnowledgeBank* knowledge, const BXVector3* headPos);
    // False when the boss has no level record: the module is not to be used.
    bool SetParams(const SettingsArgs& settings);

    void Activate(LogicModuleEnabled_MsgData& data) override;
    void Deactivate(LogicModuleDisabled_MsgData& data) override;
    uint32_t HandleAction(const ActionContext* context) override;

    // The hero in reach: true warns only (the tingle), false also hurts.
    void CheckHitHero(bool warningOnly);
    void FireBeam();
    void EnableRedTingle(bool enable);

    uint32_t GetLevelIndex() const { return muiLevelIndex; }
    uint32_t GetTingle() const { return muiTingle; }
    float GetInRangeTime() const { return mfInRangeTime; }
    float GetTimer() const { return mfTimer; }
    const BXVector3& GetBeamStart() const { return mBeamStart; }
    const BXVector3& GetBeamEnd() const { return mBeamEnd; }
    const VNCustomHitData& GetHurt() const { return mHurt; }

private:
    void EnterIdle(uint32_t previous);
    void UpdateIdle(float dt);
    void ExitIdle(uint32_t next);
    void EnterGlow(uint32_t previous);
    void UpdateGlow(float dt);
    void ExitGlow(uint32_t next);
    void EnterCharge(uint32_t previous);
    void UpdateCharge(float dt);
    void ExitCharge(uint32_t next);
    void EnterSilence(uint32_t previous);
    void UpdateSilence(float dt);
    void ExitSilence(uint32_t next);
    void EnterAttack(uint32_t previous);
    void UpdateAttack(float dt);
    void ExitAttack(uint32_t next);
    void EnterPostAttack(uint32_t previous);
    void UpdatePostAttack(float dt);
    void ExitPostAttack(uint32_t next);

    // Takes the record at the level index (none when the boss has none).
    void TakeLevel();
    uint32_t LevelCount() const;
    float LevelFloat(size_t offset) const;
    uint32_t LevelWord(size_t offset) const;
    bool IsHeroInRange(float radius) const;
    void SetGlow(float ratio);
    void SetLights(bool on);
    void ShowBeamObjects(bool on);
    void SetBeamCamMask(uint32_t mask);
    void FireActions(size_t field, GameObjHandle sender = kNoGameObjHandle) const;

    GameObjHandle mhBeam = kNoGameObjHandle;
    GameObjHandle mhImpact = kNoGameObjHandle;
    uint32_t muiOriginBone = 0;
    uint32_t muiBeamStartBone = 0;
    uint32_t muiBeamEndBone = 0;
    float mfInRangeTime = 0.0f;
    BXVector3 mBeamStart;
    BXVector3 mBeamEnd;
    const SettingsArgs* mpSettings = nullptr;
    uint32_t muiLevelIndex = 0;
    const BaseArgs* mpLevel = nullptr;
    VariableSFX mChargeSound;
    float mfTimer = 0.0f;
    float mfNextStep = 0.0f;
    uint32_t muiStep = 0;
    GameObjHandle mhGlowLight = kNoGameObjHandle;
    GameObjHandle mhSecondLight = kNoGameObjHandle;
    float mfGlowBase = 0.0f;
    Curve mWaveCurve;
    GameObjHandle mhWave = kNoGameObjHandle;
    VNCustomHitData mHurt;
    uint32_t muiTingle;
    const ProtoBossKnowledgeBank* mpKnowledge = nullptr;
    const BXVector3* mpHeadPos = nullptr;
};
