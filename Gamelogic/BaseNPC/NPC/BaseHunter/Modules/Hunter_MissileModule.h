// The hunter's missile launcher: a salvo of a leader homing on the hero and
// followers chasing it in corkscrews. The leader is the locked missile: close
// to the hero it opens a dodge window (the hero is told, a danger-sense
// tingle shows); a dodge lets the hero carry it and send it back. Slot 0
// fires (state Firing), slot 1 follows the locked missile.
#pragma once

#include <cstdint>

#include "Engine/GameObj/GameObjHandle.h"
#include "Engine/Resources/ResourceHandle.h"
#include "Gamelogic/BaseNPC/NPC/BaseHunter/Modules/Projectile.h"
#include "Gamelogic/Common/Base/BaseModule.h"
#include "Gamelogic/Main/Math/BXVector3.h"

class Hunter_MissileModule : public BaseModule {
public:
    using Settings = ParamDescBlocks::HunterMissileModuleLogicSettingsArgs;
    using Preset = ParamDescBlocks::HunterMissilePresetArgs;

    static constexpr uint32_t STATE_FIRING = 0;
    static constexpr uint32_t STATE_LOCKED_ON_VN = 1;
    static constexpr uint32_t STATE_WAIT_FOR_DODGE = 2;
    static constexpr uint32_t STATE_DODGE_LINKED = 3;
    static constexpr uint32_t STATE_WAIT_FOR_REVENGE = 4;
    static constexpr uint32_t STATE_COUNT = 5;
    static constexpr uint32_t SLOT_FIRING = 0;
    static constexpr uint32_t SLOT_LOCK = 1;
    static constexpr uint32_t SLOT_COUNT = 2;

    static constexpr uint32_t kMissileCount = 10;
    static constexpr int32_t kNoMissile = -1;
    static constexpr uint32_t kNoPreset = 0xFFFFFFFFu;
    static constexpr uint32_t kNoTingle = 0xFFFFFFFFu;
    // Checks the locked missile's explosion is held back while the dodge
    // window is open.
    static constexpr uint32_t kExplosionHold = 2;
    static constexpr float kfLaunchSpeed = 100.0f;
    static constexpr float kfRingAngle = 0.5235988f; // 30 degrees off the aim
    static constexpr float kfLockHysteresis = 1.0f;
    static constexpr float kfPanSpeed = 3.0f;
    static constexpr uint32_t kAnimCue = 0x5E26D394;

    static constexpr uint32_t kMsgStart = 0xCDC76F2D;
    static constexpr uint32_t kMsgExpire = 0xA80B8E86;
    static constexpr uint32_t kMsgMeanPos = 0x6FBDDD17; // 3 f32 out
    static constexpr uint32_t kMsgAccepted = 0x210C5B6F;
    static constexpr uint32_t kActionDodge = 0x52696CFC;
    static constexpr uint32_t kActionRevenge = 0xE8B452EA;
    static constexpr uint32_t kActionPreset = 0x72520102;
    // To the hunter.
    static constexpr uint32_t kMsgSalvoEnded = 0xC6F57438;
    static constexpr uint32_t kMsgCarried = 0x86E69817;
    static constexpr uint32_t kMsgReleased = 0x4264CD83;
    static constexpr uint32_t kMsgRevengeEnded = 0x65324D5B;
    // To the hero.
    static constexpr uint32_t kMsgDodgeOpen = 0x6E74B6CE;  // leader handle
    static constexpr uint32_t kMsgDodgeClose = 0xC1B25C39; // none, or one zero word while held

    explicit Hunter_MissileModule(const Settings* settings);
    ~Hunter_MissileModule() override;

    uint32_t HandleMessage(uint32_t id, void* data) override;
    void Activate(LogicModuleEnabled_MsgData& data) override;
    void Deactivate(LogicModuleDisabled_MsgData& data) override;
    uint32_t HandleMessageWhenActive(uint32_t id, void* data) override;
    uint32_t HandleAction(const ActionContext* context) override;

    // The launch direction of missile i of a ring of count around dir.
    static BXVector3 RingDirection(const BXVector3& dir, uint32_t i, uint32_t count);

    const Projectile& GetMissile(uint32_t i) const;
    int32_t GetLockedIndex() const { return miLocked; }
    uint32_t GetMissileCount() const;
    uint32_t GetPresetIndex() const { return muiPresetIndex; }
    uint32_t GetTingle() const { return muiTingle; }
    uint32_t GetFlyingCount() const { return muiFlyingCount; }

private:
    void SetUpStates();
    void UpdatePreset();
    uint32_t PresetCount() const;
    const Projectile::PhaseList* PhaseListAt(uint32_t offset) const;
    void DeactivateMissiles();
    void KillMissiles();
    void PlayCue(const Projectile& missile) const;
    void FireList(uint32_t offset, GameObjHandle sender) const;
    GameObjHandle LockedObject() const;
    float LockDistance() const;
    float LockedDistanceToHero() const;
    bool CheckLockedMissileExplosion();
    void HandleMissileExplosion(const Projectile& missile) const;
    void StartTingle();
    void StopTingle();

    void EnterFiring(uint32_t previous);
    void UpdateFiring(float dt);
    void ExitFiring(uint32_t next);
    void PostPhysicUpdateFiring(float dt);
    void EnterLockedOnVN(uint32_t previous);
    void UpdateLockedOnVN(float dt);
    void ExitLockedOnVN(uint32_t next);
    void EnterWaitForDodge(uint32_t previous);
    void UpdateWaitForDodge(float dt);
    void ExitWaitForDodge(uint32_t next);
    void EnterDodgeLinked(uint32_t previous);
    void UpdateDodgeLinked(float dt);
    void ExitDodgeLinked(uint32_t next);
    void EnterWaitForRevenge(uint32_t previous);
    void UpdateWaitForRevenge(float dt);
    void ExitWaitForRevenge(uint32_t next);

    Projectile maMissiles[kMissileCount];
    uint32_t muiFlyingCount = 0;
    BXVector3 mMeanPos;
    ResourceHandle mhAnimation = kNoResourceHandle;
    uint32_t muiBone = Projectile::kOwnFrame;
    GameObjHandle mhTemplate = kNoGameObjHandle;
    BXVector3 mPreviousBonePos;
    const Settings* mpSettings = nullptr;
    uint32_t muiPresetIndex = kNoPreset;
    const Preset* mpPreset = nullptr;
    // The missiles whose objects are copies of the template (of the preset
    // they were made for).
    uint32_t muiMissilesMade = 0;
    int32_t miLocked = kNoMissile;
    uint32_t muiExplosionCountdown = 0;
    uint32_t muiTingle = kNoTingle;
};
