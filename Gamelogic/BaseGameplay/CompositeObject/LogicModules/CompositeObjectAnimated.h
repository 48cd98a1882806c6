// Lets action lists play, stop, pause and resume animations on a composite
// object, with an optional random start and actions fired when a played
// animation ends; an animation may move the body through the
// move-by-animation physics module.
#pragma once

#include <cstddef>
#include <cstdint>

#include "Engine/GameLogic/BaseArgs.h"
#include "Engine/GameLogic/GLArgBlockArray.h"
#include "Engine/Resources/ResourceHandle.h"
#include "Gamelogic/API/GLActionArgs.h"
#include "Gamelogic/BaseGameplay/CompositeObject/CompositeObjectBaseModule.h"
#include "Gamelogic/Common/Helper/AnimTreeHelper.h"

class CompositeObject;

namespace ParamDescBlocks {

struct CompositeObjectAnimatedArgs : BaseArgs {
    static constexpr uint32_t kTypeId = 0x179F716B;
};

// The play action's own record, read field by field at these offsets.
struct CompObjPlayAnimActionArgs : BaseArgs {
    static constexpr size_t kAnim = 12;
    static constexpr size_t kLoop = 16;
    static constexpr size_t kEndList = 20;
    static constexpr size_t kBlendTime = 24;
    static constexpr size_t kCue = 28;
    static constexpr size_t kRandomStart = 32;
    static constexpr size_t kMoveByAnimation = 36;
};

} // namespace ParamDescBlocks

class CompositeObjectAnimated : public CompositeObjectBaseModule {
public:
    using Args = ParamDescBlocks::CompositeObjectAnimatedArgs;
    using PlayArgs = ParamDescBlocks::CompObjPlayAnimActionArgs;

    static constexpr uint32_t kActionPlay = 0x2CA66122;
    static constexpr uint32_t kActionStop = 0x2CBFDCD5;
    static constexpr uint32_t kActionStopLooping = 0x5929C37D;
    static constexpr uint32_t kActionPause = 0xF9ED3989;
    static constexpr uint32_t kActionResume = 0xC2B8FE52;
    static constexpr uint32_t kMsgAnimEnd = 0;
    // The cue a play record's -1 names.
    static constexpr uint32_t kDefaultCue = 0x5E26D394;
    // The tree an object without one starts with.
    static constexpr uint32_t kDefaultTree = 0xAC0AE35E;
    // The physic helper's counter of the move-by-animation context.
    static constexpr uint32_t kMoveByAnimationContext = 1;

    explicit CompositeObjectAnimated(const Args* args);
    ~CompositeObjectAnimated() override = default;

    void OnModuleRegistered() override;
    uint32_t HandleMessage(uint32_t id, void* data) override;
    uint32_t HandleMessageWhenActive(uint32_t id, void* data) override;
    uint32_t HandleAction(const ActionContext* context) override;

    void HandlePlayAnim(const PlayArgs& record);

    ResourceHandle GetCurrentAnim() const { return muiCurrentAnim; }
    uint32_t GetCueId() const { return muiCueId; }
    bool HasEndActions() const { return mpEndActions != nullptr; }

private:
    CompositeObject* Owner() const;

    const Args* mpArgs;
    AnimTreeHelper mAnimTree;
    // The end list of the last play record and the record it lies in.
    const GLArgBlockArray<GLActionArgs>* mpEndActions = nullptr;
    const PlayArgs* mpEndRecord = nullptr;
    GameObjHandle mhSender = kNoGameObjHandle;
    ResourceHandle muiCurrentAnim = kNoResourceHandle;
    uint32_t muiCueId = AnimTreeHelper::kNoId;
};

uint32_t CompositeObjectAnimatedCreate(uint8_t* buffer, const BaseArgs* args);
