// Opens the game's menus and keeps the stack of those open: the first menu
// raises the menu input mask, the menu pause flag and the menu HUD flag; a
// menu that leaves names the next one (pushed on top) or none (back to the
// menu below); the flags drop when the last menu has gone.
#pragma once

#include <cstdint>

#include "BaseUtils/Debug/BUAssert.h"
#include "Engine/GameObj/GameObjHandle.h"
#include "Engine/Hud/HUD3DObjHandle.h"
#include "Gamelogic/Common/Base/BaseLogic.h"

class MenuManager : public BaseLogic {
public:
    static constexpr uint32_t kMsgOpenMenus = 0x7404BF57u;    // {u32 HUD 3D object hash}
    static constexpr uint32_t kMsgMenuFinished = 0x3B12CC5Cu; // {u32 next menu hash or -1}
    static constexpr uint32_t kMsgMenusClosed = 0xED6AB4F8u;
    static constexpr uint32_t kActionEnterMenu = 0xEE1340D2u; // 12: menu hash
    static constexpr uint32_t kActionExitMenu = 0x9B758EA4u;
    static constexpr uint32_t kActionArgOffset = 12;
    static constexpr uint32_t kBack = 0xFFFFFFFFu;
    // The menu layer of the input mask, above the game's layers.
    static constexpr unsigned int kMenuInputMask = 4;
    static constexpr unsigned int kMenuInputPriority = 9;
    static constexpr uint32_t kMenuHUDFlag = 8;
    static constexpr unsigned int kNoKey = 0xFFFFFFFFu;
    static constexpr HUD3DObjHandle kNoMenu = 0xFFFFFFFFu;

    // The open menus, the top one on screen.
    struct MenuStack {
        static constexpr uint32_t kCapacity = 10;

        uint32_t muiCount = 0;
        HUD3DObjHandle maHandles[kCapacity] = {};

        bool IsEmpty() const { return muiCount == 0; }
        bool IsFull() const { return muiCount == kCapacity; }
        HUD3DObjHandle Top() const
        {
            BU_ASSERT(muiCount != 0, "top of an empty menu stack");
            return maHandles[muiCount - 1];
        }
        void Push(HUD3DObjHandle handle)
        {
            BU_ASSERT(muiCount < kCapacity, "menu stack overflow");
            maHandles[muiCount++] = handle;
        }
        void Pop()
        {
            BU_ASSERT(muiCount != 0, "pop of an empty menu stack");
            --muiCount;
        }
        void Clear() { muiCount = 0; }
    };

    // The request payload: receivers read only the hash.
    struct EnterMenuData {
        uint32_t muiMenu;
        uint32_t muiFlag;
    };

    explicit MenuManager(const BaseArgs* args);
    ~MenuManager() override;

    void Init() override;
    uint32_t HandleMessage(uint32_t id, void* data) override;
    uint32_t HandleAction(const ActionContext* context) override;

    // Replaces the top menu by menuHash, or opens it as the first; nothing
    // while the stack is full.
    static void EnterMenu(unsigned int menuHash, bool flag);

    unsigned int GetInputMaskKey() const { return muiInputMaskKey; }
    unsigned int GetPauseFlag() const { return muiPauseFlag; }
    unsigned int GetHUDFlag() const { return muiHUDFlag; }

    // Defined after the class, which its type needs complete.
    static MenuStack smMenuStack;
    static inline GameObjHandle smMyHandle = kNoGameObjHandle;

private:
    void OpenMenus(uint32_t hash);
    void MenuFinished(uint32_t next);
    void MenusClosed();
    // Shows the menu on the upper screen, sends its root Activate and pushes it.
    static void ShowNew(uint32_t hash);

    GameObjHandle mhSelf = kNoGameObjHandle;
    unsigned int muiInputMaskKey = kNoKey;
    unsigned int muiPauseFlag = kNoKey;
    unsigned int muiHUDFlag = kNoKey;
};

inline MenuManager::MenuStack MenuManager::smMenuStack;

BaseObject* GLInstanciateMenuManager(const BaseArgs* args, uint32_t* first, uint32_t* second);
