// Keeps the own object at an offset from a reference object (or one of its
// bones) along the reference's axes, without taking the reference's
// rotation: the object follows while its orientation stays its own.
#pragma once

#include <cstdint>

#include "Engine/GameLogic/BaseArgs.h"
#include "Engine/GameObj/GameObjHandle.h"
#include "Gamelogic/Common/Base/BaseModule.h"

namespace ParamDescBlocks {
struct FXModuleWorldOrientationArgs : BaseArgs {
    static constexpr size_t kReference = 12;
    static constexpr size_t kBone = 16;
    static constexpr size_t kOffsetRight = 20;
    static constexpr size_t kOffsetUp = 24;
    static constexpr size_t kOffsetForward = 28;
};
} // namespace ParamDescBlocks

class FXModuleWorldOrientation : public BaseModule {
public:
    // The parameter-block type (the class's name hash).
    static constexpr uint32_t kBlockType = 0x0CF8DACE;
    static constexpr uint32_t kMsgSetOwner = 0xC1B1E8A2;
    static constexpr uint32_t kMsgUpdatePos = 0x77CCD7C2;
    static constexpr uint32_t kNone = 0xFFFFFFFFu;
    static constexpr uint32_t kNoBone = 255;

    // Payload of kMsgSetOwner.
    struct SetOwner_MsgData {
        GameObjHandle mhObject;
        uint32_t muiBone;
    };

    FXModuleWorldOrientation();

    void InitWithParamBlock(BaseObject* owner, const BaseArgs& block);
    void Start();
    void Stop();
    uint32_t HandleMessageWhenActive(uint32_t id, void* data) override;

    GameObjHandle GetReference() const { return mhReference; }
    uint32_t GetBone() const { return muiBone; }

private:
    enum State_e : uint32_t { STATE_ACTIVE = 0, STATE_COUNT = 1 };

    void UpdateActive(float dt);
    void Place() const;

    const BaseArgs* mpBlock = nullptr;
    GameObjHandle mhReference = kNoGameObjHandle;
    uint32_t muiBone = kNoBone;
};
