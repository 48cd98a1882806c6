// The hunter's gun: volleys of pooled shots fired at the hero in turn with
// the other hunters of the control, fanned and rolled around an aim pushed
// out of a miss sphere around the hero's intercept point. One state,
// Firing, whose work runs after the frame's physics.
#pragma once

#include <cstdint>

#include "Engine/GameObj/GameObjHandle.h"
#include "Engine/Resources/ResourceHandle.h"
#include "Gamelogic/BaseNPC/NPC/BaseHunter/Modules/Projectile.h"
#include "Gamelogic/Common/Base/BaseModule.h"
#include "Gamelogic/Main/Math/BXVector3.h"

class Hunter_ProjectileModule : public BaseModule {
public:
    using Settings = ParamDescBlocks::HunterProjectileModuleLogicSettingsArgs;
    using Preset = ParamDescBlocks::HunterProjectilePresetArgs;

    static constexpr uint32_t STATE_FIRING = 0;
    static constexpr uint32_t STATE_COUNT = 1;
    static constexpr uint32_t kShotCount = 50;
    static constexpr uint32_t kNoPreset = 0xFFFFFFFFu;

    static constexpr uint32_t kMsgStart = 0x945AA57D; // u32 preset index
    static constexpr uint32_t kMsgStop = 0xF19644D6;
    static constexpr uint32_t kMsgIgnored = 0x85179C8B;
    static constexpr uint32_t kMsgEnded = 0xE8023344; // to the hunter
    static constexpr uint32_t kActionPreset = 0x72520102;

    explicit Hunter_ProjectileModule(const Settings* settings);
    ~Hunter_ProjectileModule() override;

    uint32_t HandleMessage(uint32_t id, void* data) override;
    void Activate(LogicModuleEnabled_MsgData& data) override;
    void Deactivate(LogicModuleDisabled_MsgData& data) override;
    uint32_t HandleMessageWhenActive(uint32_t id, void* data) override;
    uint32_t HandleAction(const ActionContext* context) override;

    // The hunter's control and this hunter's place among its hunters: the
    // turn and the cool-down budget come from there.
    void SetControl(GameObjHandle control, uint32_t identifier);

    // Moves aim so that the line from origin passes outside the sphere, or
    // just grazes it on the side aim pointed to.
    static void ComputeConstraintPos(const BXVector3& origin, BXVector3& aim, const BXVector3& centre, float radius);
    // Fills directions with the volley of the preset (at most kShotCount):
    // the aim at the intercept jittered and pushed out of the miss sphere,
    // the (side, up) pair rolled around it, the shots fanned in the rolled
    // up axis. rolledSide gets the rolled side axis. Returns the count.
    static uint32_t PlanVolley(const Preset& preset, const BXVector3& origin, const BXVector3& intercept,
                               float missRadius, BXVector3* directions, BXVector3& rolledSide);
    // The preset's index chosen by the difficulty from the action's three
    // values; -1 when the action carries none.
    static int32_t DifficultyIndex(const ActionContext* context);

    const Projectile& GetShot(uint32_t i) const;
    uint32_t GetPresetIndex() const { return muiPresetIndex; }
    const Preset* GetPreset() const { return mpPreset; }
    bool IsStopping() const { return mbStopping; }
    uint32_t GetFlyingCount() const { return muiFlyingCount; }

private:
    void UpdatePreset();
    void EnterFiring(uint32_t previous);
    void UpdateFiring(float dt);
    void ExitFiring(uint32_t next);
    void PostPhysicUpdateFiring(float dt);
    void Stop();
    void DeactivateShots();
    bool CanFireVolley(const BXVector3& heroPoint, const BXVector3& origin) const;
    void HandleProjectileExplosion(Projectile& shot);
    uint32_t PresetCount() const;
    float PresetField(uint32_t offset, float fallback) const;
    float Curve(ResourceHandle curve, float x) const;

    Projectile maShots[kShotCount];
    GameObjHandle mhTemplate = kNoGameObjHandle;
    const Settings* mpSettings = nullptr;
    uint32_t muiPresetIndex = kNoPreset;
    const Preset* mpPreset = nullptr;
    ResourceHandle mhMissCurveA = kNoResourceHandle;
    ResourceHandle mhMissCurveB = kNoResourceHandle;
    float mfRunningMax = 0.0f;
    bool mbStopping = false;
    uint32_t muiFlyingCount = 0;
    GameObjHandle mhControl = kNoGameObjHandle;
    uint32_t muiIdentifier = 0;
    // The volley planned this frame: directions left to launch and the
    // rolled side axis their homing plane holds.
    BXVector3 maPlanned[kShotCount];
    uint32_t muiPlannedCount = 0;
    uint32_t muiPlannedNext = 0;
    BXVector3 mRolledSide;
};
