// An energy barrier placed in a level: a solid, animated surface that
// actions switch on and off. Switching on plays the enabling material
// animation of its model and then loops the enabled one; switching off plays
// the disabling animation and deactivates the object. While visible it is
// registered with the object-primitive cache so that movement collides with
// it. Its state is kept across checkpoints and restored silently.
#pragma once

#include <cstddef>
#include <cstdint>

#include "Engine/Animation/ANMaterialAnim.h"
#include "Gamelogic/Common/Base/BaseLogic.h"

struct BaseArgs;

class ForceField : public BaseLogic {
public:
    enum State_e : uint32_t {
        STATE_DISABLED = 0,
        STATE_VISIBLE = 1,
        STATE_ENABLING = 2,
        STATE_ENABLED = 3,
        STATE_DISABLING = 4,
        STATE_COUNT = 5,
    };
    // Flags.
    static constexpr uint8_t kFlagEnablingSilently = 0x1;
    static constexpr uint8_t kFlagDisablingSilently = 0x2;
    static constexpr uint8_t kFlagInPrimCache = 0x4;

    // Argument record.
    static constexpr size_t kOnEnablingOffset = 12;       // action list
    static constexpr size_t kOnEnabledOffset = 16;        // action list
    static constexpr size_t kOnDisablingOffset = 20;      // action list
    static constexpr size_t kOnDisabledOffset = 24;       // action list
    static constexpr size_t kOnEnabledAlwaysOffset = 28;  // action list
    static constexpr size_t kOnDisabledAlwaysOffset = 32; // action list
    static constexpr size_t kStartEnabledOffset = 36;     // u32 bool
    // The model's parameter block: the material's name hash, then those of
    // the enabling, enabled and disabling animations.
    static constexpr uint32_t kModelBlockType = 0xD0A2A3C9;
    static constexpr size_t kModelMaterialOffset = 12;
    static constexpr size_t kModelEnablingOffset = 16;
    static constexpr size_t kModelEnabledOffset = 20;
    static constexpr size_t kModelDisablingOffset = 24;

    static constexpr uint32_t kActionSwitchOn = 0xE5D61587;
    static constexpr uint32_t kActionSwitchOff = 0x3C1E113F;
    static constexpr uint32_t kMsgMaterialAnimEnd = ANMaterialAnim::kMsgMaterialAnimEnd;
    // Material-animation play modes: once with an end report, and looping.
    static constexpr uint32_t kPlayOnceReported = 4;
    static constexpr uint32_t kPlayLoop = 1;
    static constexpr uint32_t kPrimCacheKind = 0x1001;
    static constexpr uint32_t kPhysicFlagStatic = 8;
    static constexpr uint32_t kPrimFlagCollide = 1;
    static constexpr uint32_t kObjColFlags = 0x1000044;
    static constexpr uint32_t kDisableColFlags = 128;
    static constexpr uint32_t kGroupMask = 0x108000;
    // Saved at checkpoints: the next state.
    static constexpr uint32_t kSaveSize = 4;

    explicit ForceField(const BaseArgs* args);
    ~ForceField() override = default;

    void Init() override;
    void PostInit() override;
    uint32_t HandleMessage(uint32_t id, void* data) override;
    uint32_t HandleAction(const ActionContext* context) override;

    // Restores the saved or initial state without the state lists.
    void Reset();

    uint8_t GetFlags() const { return mucFlags; }
    uint32_t GetMaterial() const { return muiMaterial; }

private:
    void InitModelParams();
    void EnterDisabled(uint32_t previous);
    void EnterVisible(uint32_t previous);
    void ExitVisible(uint32_t next);
    void EnterEnabling(uint32_t previous);
    void EnterEnabled(uint32_t previous);
    void EnterDisabling(uint32_t previous);
    void SwitchOn(bool silent);
    void SwitchOff(bool silent);
    void PlayMaterialAnim(MaterialAnimHandle anim, uint32_t mode, bool reportEnd);
    void Fire(size_t offset) const;

    const BaseArgs* mpModelParams = nullptr;
    uint32_t muiMaterial = 0xFFFFFFFFu;
    MaterialAnimHandle mhEnablingAnim = kNoMaterialAnimHandle;
    MaterialAnimHandle mhEnabledAnim = kNoMaterialAnimHandle;
    MaterialAnimHandle mhDisablingAnim = kNoMaterialAnimHandle;
    uint8_t mucFlags = 0;
};

BaseObject* GLInstanciateForceField(const BaseArgs* args, uint32_t* first, uint32_t* second);
