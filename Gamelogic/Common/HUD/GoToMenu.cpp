/*
 * Opens the menu named in the item's record when the select message arrives, then fires the
 * record's select list; other messages, and all messages to an item without a record, go to
 * BaseMenuItem.
 */
#include "Gamelogic/Common/HUD/GoToMenu.h"

#include "Engine/GameLogic/BaseArgs.h"
#include "Gamelogic/Common/HUD/BaseMenu.h"
#include "Gamelogic/Common/HUD/MenuManager.h"
#include "Gamelogic/Common/HUD/MenuUtil.h"
#include "Gamelogic/Main/GLInstanciate.h"

BaseObject* GLInstanciateGoToMenu(const BaseArgs* args, uint32_t* first, uint32_t* second)
{
    return GLInstanciate<GoToMenu>(args, first, second);
}

uint32_t GoToMenu::HandleMessage(uint32_t id, void* data)
{
    if (id != BaseMenu::kMsgOnMenuSelect || GetArgs() == nullptr)
        return BaseMenuItem::HandleMessage(id, data);
    // A record that ends before the menu's name opens nothing.
    if (GetArgs()->Covers(kArgMenu, sizeof(uint32_t)))
        MenuManager::EnterMenu(GetArgs()->ReadField<uint32_t>(kArgMenu, MenuUtil::kNoHash),
                               GetArgs()->ReadField<uint32_t>(kArgFlag, 0) != 0);
    // The list fires even when the record was too short to name a menu.
    MenuUtil::FireList(GetArgs(), kArgOnMenuSelect);
    return 1;
}
