// The level logic that decides when the combat camera is wanted: while the
// hero fights in a power state that allows it, the combat camera holds
// priority 3 on layer 0, and it is registered again whenever it lost its
// slot while it still frames an enemy (or is forced by data).
#pragma once

#include <cstdint>

#include "Engine/GameObj/GameObjHandle.h"
#include "Gamelogic/Common/Base/BaseLogic.h"

struct BaseArgs;

class CameraCombatDirector : public BaseLogic {
public:
    enum State_e : uint32_t {
        STATE_ACTIVE = 0,
        STATE_COUNT = 1,
    };

    // The combat camera of the level: a base game object found by name.
    static constexpr uint32_t kCombatCameraType = 257;
    static constexpr uint32_t kCombatCameraName = 0x34F9853D;
    // Group of the objects told of a level respawn.
    static constexpr uint32_t kGroupLevelRespawn = 0x2000;

    // Data actions: idle, run again, set the force flag (parameter word).
    static constexpr uint32_t kActionIdle = 0xB428C641;
    static constexpr uint32_t kActionActivate = 0x4A67BD4D;
    static constexpr uint32_t kActionForce = 0x0ED048DE;
    static constexpr size_t kActionFieldParameter = 12;

    static constexpr uint32_t kMsgLevelRespawn = 0x13E5F310;
    // Byte: the force flag, passed on to the combat camera.
    static constexpr uint32_t kMsgForce = 0x490B5593;

    // Power states in which the hero fights without the combat camera.
    static constexpr uint8_t kPowerStateNoCombatCamera0 = 0;
    static constexpr uint8_t kPowerStateNoCombatCamera1 = 1;

    explicit CameraCombatDirector(const BaseArgs* args);
    ~CameraCombatDirector() override;

    void Init() override;
    uint32_t HandleMessage(uint32_t id, void* data) override;
    uint32_t HandleAction(const ActionContext* context) override;

    // What tests read back.
    GameObjHandle GetCombatCamera() const { return mhCombatCamera; }
    bool IsCombatWanted() const { return mbCombatWanted != 0; }
    bool IsForced() const { return mbForce != 0; }

private:
    void EnterActive(uint32_t previous);
    void UpdateActive(float dt);
    void ExitActive(uint32_t next);

    static bool IsCombatCameraWanted();
    void SetForce(bool on);
    void Register() const;
    // True when the camera holds a slot at the manager.
    bool HoldsSlot() const;
    uint32_t SendToCamera(uint32_t id, void* data) const;

    GameObjHandle mhCombatCamera = kNoGameObjHandle;
    uint8_t mbCombatWanted = 0;
    uint8_t mbForce = 0;
};

BaseObject* GLInstanciateCameraCombatDirector(const BaseArgs* args, uint32_t* first, uint32_t* second);
