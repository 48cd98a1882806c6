/*
 * Flips a bool on the select message, then fires the list for the new value followed by the item's
 * own select list; other messages go to the base item. Init sets the starting value without firing
 * either list.
 */
#include "Gamelogic/Common/HUD/MenuToggle.h"

#include "Engine/GameLogic/BaseArgs.h"
#include "Gamelogic/Common/HUD/BaseMenu.h"
#include "Gamelogic/Common/HUD/MenuUtil.h"
#include "Gamelogic/Main/GLInstanciate.h"

BaseObject* GLInstanciateMenuToggle(const BaseArgs* args, uint32_t* first, uint32_t* second)
{
    return GLInstanciate<MenuToggle>(args, first, second);
}

void MenuToggle::Init()
{
    BaseMenuItem::Init();
    mbValue = GetArgs() != nullptr && GetArgs()->ReadField<uint32_t>(kArgInitial, 0) != 0;
}

uint32_t MenuToggle::HandleMessage(uint32_t id, void* data)
{
    if (id != BaseMenu::kMsgOnMenuSelect)
        return BaseMenuItem::HandleMessage(id, data);
    mbValue = !mbValue;
    MenuUtil::FireList(GetArgs(), mbValue ? kArgOnList : kArgOffList);
    MenuUtil::FireList(GetArgs(), kArgOnMenuSelect);
    return 1;
}
