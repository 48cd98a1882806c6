// A selectable entry of a menu: it enters, idles and leaves with the menu,
// plays a highlight when it becomes the selection and another when it stops
// being it, and answers the menu's presses and direction offers with action
// lists of its own. An answer of 1 tells the menu the item took the press.
#pragma once

#include <cstdint>

#include "Engine/GameObj/GameObjHandle.h"
#include "Gamelogic/Common/Base/BaseLogic.h"
#include "Gamelogic/Common/Helper/AnimTreeHelper.h"

struct AnimInMenuArgs;

class BaseMenuItem : public BaseLogic {
public:
    // Argument record: the action list of each message, then the animations.
    static constexpr uint32_t kArgOnMenuSelect = 12;
    static constexpr uint32_t kArgOnMenuBack = 16;
    static constexpr uint32_t kArgHandleMenuX = 20;
    static constexpr uint32_t kArgHandleMenuY = 24;
    static constexpr uint32_t kArgOnMenuStart = 28;
    static constexpr uint32_t kArgOnMenuAltStart = 32;
    static constexpr uint32_t kArgOnMenuPreviousPage = 36;
    static constexpr uint32_t kArgOnMenuNextPage = 40;
    static constexpr uint32_t kArgOnMenuOption1 = 44;
    static constexpr uint32_t kArgOnMenuOption2 = 48;
    static constexpr uint32_t kArgSelect = 52;
    static constexpr uint32_t kArgUnselect = 56;
    static constexpr uint32_t kArgMainAnims = 60;
    static constexpr uint32_t kArgSelectAnims = 64;
    static constexpr uint32_t kArgUnselectAnims = 68;
    // Where the derived items' fields start.
    static constexpr uint32_t kArgDerived = 76;

    explicit BaseMenuItem(const BaseArgs* args);

    void Init() override;
    uint32_t HandleMessage(uint32_t id, void* data) override;

    unsigned int GetEnterCount() const { return muiEnterCount; }
    unsigned int GetExitCount() const { return muiExitCount; }
    GameObjHandle GetOwner() const { return mhOwner; }

protected:
    // Fires the list at offset; 1 when it holds actions, else 0.
    uint32_t FireAnswer(uint32_t offset) const;

private:
    uint32_t HandleAnimEnd(const void* data);
    uint32_t HandleMatAnimEndByType(uint32_t record, uint32_t material, uint32_t handle);
    const AnimInMenuArgs* Anims(uint32_t offset) const;
    void SetOwner(const void* data);

    AnimTreeHelper mAnimTree;
    unsigned int muiEnterCount = 0;
    unsigned int muiExitCount = 0;
    GameObjHandle mhOwner = kNoGameObjHandle;
};

BaseObject* GLInstanciateBaseMenuItem(const BaseArgs* args, uint32_t* first, uint32_t* second);
