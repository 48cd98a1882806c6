// Material-animation chaining on the materials of the own 3D object: a
// module that an effect object runs in one of its slots, set up from a
// parameter block of its game object.
#pragma once

#include <cstdint>

#include "Engine/GameLogic/BaseArgs.h"
#include "Gamelogic/Common/Base/BaseModule.h"
#include "Gamelogic/Common/FX/Material/FXMatAnimChain.h"

class FXMatAnimChainingModule : public BaseModule {
public:
    // The parameter-block type (the class's name hash) and its entry array.
    static constexpr uint32_t kBlockType = 0xA9E83D7F;
    static constexpr size_t kArgEntries = 12;

    FXMatAnimChainingModule();

    // Registers under owner (once) and builds the table from the block.
    void SetParams(BaseObject* owner, const BaseArgs* block);
    void Reset();
    void Start();
    void Stop() { mChain.Stop(); }

    uint32_t HandleMessageWhenActive(uint32_t id, void* data) override;
    uint32_t HandleAction(const ActionContext* context) override;

    const FXMatAnimChain& GetChain() const { return mChain; }

private:
    enum State_e : uint32_t { STATE_ACTIVE = 0, STATE_COUNT = 1 };

    const BaseArgs* mpBlock = nullptr;
    FXMatAnimChain mChain;
};
