// Counts the collectibles picked up in a level and shows "count / 30" on
// its composite HUD.
#pragma once

#include <cstdint>

#include "Engine/GameObj/GameObjHandle.h"
#include "Gamelogic/Common/Base/BaseLogic.h"

// Uses no states, hence the count of 0 given to BaseLogic; all work is done in HandleAction. The
// count starts at 0 and only goes up, one for each collected action.
class CollectibleCounter : public BaseLogic {
public:
    static constexpr uint32_t kCounterHUDName = 0x25667D68u;
    static constexpr uint32_t kCountWindowName = 0xD0F49E3Cu;
    static constexpr uint32_t kActionCollected = 0x89793AFCu;
    // Size of the text buffer in UTF-16 units, terminator included.
    static constexpr uint32_t kTextUnits = 1024;

    explicit CollectibleCounter(const BaseArgs* args) : BaseLogic(0, args) {}

    void Init() override;
    uint32_t HandleAction(const ActionContext* context) override;

    uint32_t GetCount() const { return muiCount; }

private:
    void Collected();

    uint32_t muiCount = 0;
    // Found by name in Init; no object until then.
    GameObjHandle mhCounterHUD = kNoGameObjHandle;
};

BaseObject* GLInstanciateCollectibleCounter(const BaseArgs* args, uint32_t* first, uint32_t* second);
