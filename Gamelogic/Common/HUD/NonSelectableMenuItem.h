// A decoration of a menu: it enters and leaves with the menu (listed among
// the menu's companions) and plays an animation on request, but is never
// selected.
#pragma once

#include <cstdint>

#include "Engine/GameObj/GameObjHandle.h"
#include "Gamelogic/Common/Base/BaseLogic.h"
#include "Gamelogic/Common/Helper/AnimTreeHelper.h"

struct AnimInMenuArgs;

class NonSelectableMenuItem : public BaseLogic {
public:
    static constexpr uint32_t kArgAnims = 12;
    // 12: animation hash, played once on the menu cue, not counted.
    static constexpr uint32_t kActionPlayAnim = 0xF20FCA09u;
    static constexpr uint32_t kActionArgOffset = 12;

    explicit NonSelectableMenuItem(const BaseArgs* args);

    void Init() override;
    uint32_t HandleMessage(uint32_t id, void* data) override;
    uint32_t HandleAction(const ActionContext* context) override;

    unsigned int GetEnterCount() const { return muiEnterCount; }
    unsigned int GetExitCount() const { return muiExitCount; }
    GameObjHandle GetOwner() const { return mhOwner; }

private:
    const AnimInMenuArgs* Anims() const;

    AnimTreeHelper mAnimTree;
    GameObjHandle mhOwner = kNoGameObjHandle;
    unsigned int muiEnterCount = 0;
    unsigned int muiExitCount = 0;
};

BaseObject* GLInstanciateNonSelectableMenuItem(const BaseArgs* args, uint32_t* first, uint32_t* second);
