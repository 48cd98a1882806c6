// The composite-object module that makes any composite object button
// mashable: its parameter block holds the encounter's data as a nested
// block. Without a parameter block the module stays off.
#pragma once

#include <cstdint>

#include "Engine/GameLogic/BaseArgs.h"
#include "Gamelogic/BaseGameplay/CompositeObject/CompositeObjectBaseModule.h"
#include "Gamelogic/BaseVantor/Object/ButtonMashableModule.h"

namespace ParamDescBlocks {

// After the header, a u16 offset (from its own field) of the nested
// ButtonMashableArgs block.
struct CompositeObjectBMashableArgs : BaseArgs {
    // Game id of "COMPOSITEOBJECTBMASHABLE".
    static constexpr uint32_t kTypeId = 0x14B332C8;
    static constexpr uint32_t kMashData = 12;

    // The nested block when it lies whole inside this record.
    const ButtonMashableArgs* GetMashData() const;
};

} // namespace ParamDescBlocks

class CompositeObjectBMashable : public CompositeObjectBaseModule {
public:
    using Args = ParamDescBlocks::CompositeObjectBMashableArgs;

    static constexpr uint32_t kNoStates = 0;
    static constexpr uint32_t kOneLayer = 1;
    static constexpr uint16_t kSavedBytes = 0;
    static constexpr uint32_t kMashLayer = 0;

    explicit CompositeObjectBMashable(const Args* args);
    ~CompositeObjectBMashable() override;

    void OnModuleRegistered() override;

    const Args* GetArgs() const { return mpArgs; }
    ButtonMashableModule<CompositeObjectBMashable>& GetModule() { return mModule; }

private:
    const Args* mpArgs;
    ButtonMashableModule<CompositeObjectBMashable> mModule;
};
