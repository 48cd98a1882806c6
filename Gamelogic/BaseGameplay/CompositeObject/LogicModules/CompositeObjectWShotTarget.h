// Lets the hero's web shot aim at a composite object: runs a web-shot target
// module in layer 0 while targeting is on, switched by argument at
// activation, by actions, by a priority message and, with side entries, by
// where the hero stands relative to the object's axes.
#pragma once

#include <cstddef>
#include <cstdint>

#include "Engine/GameLogic/BaseArgs.h"
#include "Gamelogic/BaseGameplay/CompositeObject/CompositeObjectBaseModule.h"
#include "Gamelogic/BaseGameplay/Objects/WebshotTargetModule.h"

namespace ParamDescBlocks {

// Read field by field at the offsets of the module.
struct CompositeObjectWShotTargetArgs : BaseArgs {
    static constexpr uint32_t kTypeId = 0x0DD3844A;
};

// One side entry: an axis of the object and a half-angle in degrees.
struct CompositeObjectWShotTargetSideArgs : BaseArgs {
    static constexpr size_t kAxis = 12;
    static constexpr size_t kHalfAngle = 16;
};

} // namespace ParamDescBlocks

class CompositeObjectWShotTarget : public CompositeObjectBaseModule {
public:
    using Args = ParamDescBlocks::CompositeObjectWShotTargetArgs;
    using Side = ParamDescBlocks::CompositeObjectWShotTargetSideArgs;

    enum State_e : uint32_t {
        STATE_SIDE_RESTRICTIONS = 0,
        STATE_COUNT = 1,
    };

    // Axes of the object's placement a side entry may name.
    enum Axis_e : uint32_t {
        AXIS_FRONT = 0,
        AXIS_BACK = 1,
        AXIS_RIGHT = 2,
        AXIS_LEFT = 3,
        AXIS_UP = 4,
        AXIS_DOWN = 5,
        AXIS_COUNT = 6,
    };

    static constexpr uint32_t kMsgIsValidSide = 0x4201C27F;
    static constexpr uint32_t kMsgAimPoint = 0x06377557;
    static constexpr uint32_t kMsgGetPriority = 0x624EA0AC;
    static constexpr uint32_t kMsgSetPriority = 0x6CDED292;
    static constexpr uint32_t kActionEnable = 0x62F6FE8D;
    static constexpr uint32_t kActionDisable = 0x6781B0F8;
    // The hit code of a web shot.
    static constexpr uint32_t kWebShotHitCode = 9;
    static constexpr uint32_t kNotTargetable = 0xFFFFFFFFu;
    static constexpr uint32_t kDefaultPriority = 4;
    // The web-shot target module runs in layer 0, the side restrictions in layer 1.
    static constexpr uint32_t kTargetLayer = 0;
    static constexpr uint32_t kStateLayer = 1;
    static constexpr uint32_t kLayerCount = 2;
    // The side is tested this often while restrictions run.
    static constexpr float kSideTestPeriod = 0.5f;
    static constexpr uint32_t kNoBone = 0xFF;

    // Argument fields.
    static constexpr size_t kArgTargetableAtActivation = 12;
    static constexpr size_t kArgSides = 16;
    static constexpr size_t kArgAimBone = 20;
    static constexpr size_t kArgHitList = 24;
    static constexpr size_t kArgOnList = 28;
    static constexpr size_t kArgOffList = 32;
    static constexpr size_t kArgStayOutsideSides = 36;
    static constexpr size_t kArgPriority = 40;

    explicit CompositeObjectWShotTarget(const Args* args);
    ~CompositeObjectWShotTarget() override = default;

    void OnModuleRegistered() override;
    void Activate(LogicModuleEnabled_MsgData& data) override;
    void Deactivate(LogicModuleDisabled_MsgData& data) override;
    uint32_t HandleMessageWhenActive(uint32_t id, void* data) override;
    uint32_t HandleAction(const ActionContext* context) override;

    bool IsValidSide() const;
    void Enable();
    void Disable();
    bool IsTargeting() const { return mbTargeting; }
    bool IsRunning() const { return mbRunning; }
    bool IsSideValid() const { return mbSideValid; }
    uint32_t GetPriority() const { return muiPriority; }
    const WebshotTargetModule& GetTargetModule() const { return mTarget; }

private:
    void EnterSideRestrictions(uint32_t previous);
    void UpdateSideRestrictions(float dt);
    void PostUpdateSideRestrictions(float dt);
    void ExitSideRestrictions(uint32_t next);
    void TargetingOn();
    void TargetingOff();
    void Fire(size_t list) const;
    uint32_t Word(size_t offset) const;

    const Args* mpArgs;
    WebshotTargetModule mTarget;
    bool mbTargeting = false;
    bool mbRunning = false;
    bool mbSideValid = false;
    uint32_t muiPriority = kDefaultPriority;
    uint32_t muiSideCount = 0;
    float mfSideTimer = 0.0f;
};

uint32_t CompositeObjectWShotTargetCreate(uint8_t* buffer, const BaseArgs* args);
