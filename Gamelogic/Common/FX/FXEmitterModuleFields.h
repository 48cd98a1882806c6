// Keeps selected force fields of an effect emitter at the position of
// another object, refreshed at every particle update.
#pragma once

#include <cstdint>

#include "BaseUtils/Math/BUVector3.h"
#include "Engine/GameLogic/BaseArgs.h"
#include "Engine/GameObj/GameObjHandle.h"
#include "Gamelogic/Common/FX/FXEmitterModule.h"

class FXEmitterModuleFields : public FXEmitterModule {
public:
    static constexpr uint32_t kArgFollowed = 12;
    // Per field index: the field follows the object.
    static constexpr uint32_t kArgFieldFlags = 16;
    static constexpr uint32_t kEmissionFlagUserUpdate = 0x200;
    // Only the first eight fields can be controlled.
    static constexpr uint32_t kMaskBits = 8;
    // The field record's byte that makes it use the position written.
    static constexpr uint8_t kFieldUsePosition = 1;
    static constexpr uint32_t kNone = 0xFFFFFFFFu;

    FXEmitterModuleFields();

    void InitWithParamBlock(BaseObject* owner, const BaseArgs& args);
    uint32_t HandleMessageWhenActive(uint32_t id, void* data) override;
    void SetControlledFieldsPosition(const BUVector3& position);

    GameObjHandle GetFollowed() const { return mhFollowed; }
    uint8_t GetFieldMask() const { return mucFieldMask; }

private:
    enum State_e : uint32_t { STATE_COUNT = 0 };

    GameObjHandle mhFollowed = kNoGameObjHandle;
    uint16_t muiFlagCount = 0;
    uint8_t mucFieldMask = 0;
};
