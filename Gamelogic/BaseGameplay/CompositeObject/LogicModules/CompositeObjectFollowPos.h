// Pins a composite object's body to a point that a position helper
// describes (an object, a bone and an offset) through the body's
// follow-position physics module, optionally copying its orientation.
#pragma once

#include <cstddef>
#include <cstdint>

#include "Engine/GameLogic/BaseArgs.h"
#include "Gamelogic/BaseGameplay/CompositeObject/CompositeObjectBaseModule.h"
#include "Gamelogic/Common/Helper/PositionHelper.h"

class CompositeObject;

namespace ParamDescBlocks {

// Read field by field at the offsets of the module.
struct CompositeObjectFollowPosArgs : BaseArgs {
    static constexpr uint32_t kTypeId = 0x9F24F0E8;
};

} // namespace ParamDescBlocks

class CompositeObjectFollowPos : public CompositeObjectBaseModule {
public:
    using Args = ParamDescBlocks::CompositeObjectFollowPosArgs;

    enum State_e : uint32_t {
        STATE_FOLLOWING_POSITION = 0,
        STATE_COUNT = 1,
    };

    static constexpr uint32_t kMsgStart = 0x79864357;
    static constexpr uint32_t kActionStart = 0x31F37892;
    static constexpr uint32_t kMsgStop = 0x0EED2BE7;
    static constexpr uint32_t kActionStop = 0x6A11610C;
    // The follow-position module's parameter record.
    static constexpr uint32_t kParamsTag = 0x4E3F000E;
    static constexpr uint32_t kParamsSize = 32;
    // The physic helper's counter of the follow-position context.
    static constexpr uint32_t kFollowContext = 3;

    // Argument fields.
    static constexpr size_t kArgFollowAtActivation = 12;
    // u16 offset of the embedded position helper record, counted from the field.
    static constexpr size_t kArgPositionHelper = 16;
    static constexpr size_t kArgCopyOrientation = 20;

    struct FollowParams {
        uint32_t muiTag = kParamsTag;
        uint32_t muiSize = kParamsSize;
        float mafPosition[3] = {};
        uint32_t mauiZero[3] = {};
    };
    static_assert(sizeof(FollowParams) == kParamsSize);

    explicit CompositeObjectFollowPos(const Args* args);
    ~CompositeObjectFollowPos() override = default;

    void OnModuleRegistered() override {}
    void Activate(LogicModuleEnabled_MsgData& data) override;
    uint32_t HandleMessage(uint32_t id, void* data) override;
    uint32_t HandleAction(const ActionContext* context) override;

    const PositionHelper& GetPositionHelper() const { return mPositionHelper; }

private:
    void EnterFollowingPosition(uint32_t previous);
    void UpdateFollowingPosition(float dt);
    void ExitFollowingPosition(uint32_t next);
    void ApplyFollowPos();
    const ParamDescBlocks::PositionHelperArgs* HelperArgs() const;
    CompositeObject* Owner() const;
    uint32_t Word(size_t offset) const;

    PositionHelper mPositionHelper;
    const Args* mpArgs;
};

uint32_t CompositeObjectFollowPosCreate(uint8_t* buffer, const BaseArgs* args);
