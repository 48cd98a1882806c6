// Eyes for a composite object: while searching it looks for the hero in a
// view cone from an eye bone, within range and in a clear line of sight;
// once seen, it reacts after a delay with its seen actions, stays alert for
// a while, then searches again.
#pragma once

#include <cstddef>
#include <cstdint>

#include "Engine/GameLogic/BaseArgs.h"
#include "Gamelogic/BaseGameplay/CompositeObject/CompositeObjectBaseModule.h"
#include "Gamelogic/Main/Math/BXVector3.h"

namespace ParamDescBlocks {

// Read field by field at the offsets of the module.
struct CompositeObjectVisionArgs : BaseArgs {
    static constexpr uint32_t kTypeId = 0x5FCC03F2;
};

} // namespace ParamDescBlocks

class CompositeObjectVision : public CompositeObjectBaseModule {
public:
    using Args = ParamDescBlocks::CompositeObjectVisionArgs;

    enum State_e : uint32_t {
        STATE_OFF = 0,
        STATE_ALERT = 1,
        STATE_SEARCH = 2,
        STATE_WAIT_TO_REACT = 3,
        STATE_COUNT = 4,
    };

    static constexpr uint32_t kActionSearch = 0x8508DBE7;
    static constexpr uint32_t kActionStop = 0xE4194212;
    // The hero's ground animation state that is seen up close whatever the cone.
    static constexpr uint8_t kNearSeenAnimState = 3;
    // The hero's bone index entry that is his eye point.
    static constexpr uint32_t kHeroEyeBoneEntry = 2;
    static constexpr uint32_t kNoBone = 0xFFFFFFFFu;

    // Argument fields.
    static constexpr size_t kArgSeenList = 12;
    static constexpr size_t kArgViewDistance = 16;
    static constexpr size_t kArgHorizontalAngle = 20;
    static constexpr size_t kArgVerticalAngle = 24;
    static constexpr size_t kArgNearDistance = 28;
    static constexpr size_t kArgRespectHiding = 32;
    static constexpr size_t kArgEyeBone = 36;
    static constexpr size_t kArgReactionTime = 40;
    static constexpr size_t kArgAlertEndList = 44;
    static constexpr size_t kArgAlertTime = 48;
    static constexpr size_t kArgSearchFromStart = 52;

    explicit CompositeObjectVision(const Args* args);
    ~CompositeObjectVision() override = default;

    void OnModuleRegistered() override;
    uint32_t HandleAction(const ActionContext* context) override;

    bool CheckIfHeroInSight(const BXVector3& right, const BXVector3& up, const BXVector3& front,
                            const BXVector3& eye) const;
    uint32_t GetEyeBone() const { return muiEyeBone; }

private:
    void EnterAlert(uint32_t previous);
    void UpdateAlert(float dt);
    void UpdateSearch(float dt);
    void EnterWaitToReact(uint32_t previous);
    void UpdateWaitToReact(float dt);
    void Fire(size_t list) const;
    float Float(size_t offset) const;
    uint32_t Word(size_t offset) const;

    const Args* mpArgs;
    uint32_t muiEyeBone = kNoBone;
    float mfReactionTimer = 0.0f;
    float mfAlertTimer = 0.0f;
};

uint32_t CompositeObjectVisionCreate(uint8_t* buffer, const BaseArgs* args);
