/*
 * Binds a HUD element to a window looked up by name, and empties its text on the clear message
 * before the base class handles that same message.
 */
#include "Gamelogic/BaseGameplay/HUD/HUDComboInput.h"

#include "Gamelogic/Main/GLInstanciate.h"

BaseObject* GLInstanciateHUDComboInput(const BaseArgs* args, uint32_t* first, uint32_t* second)
{
    return GLInstanciate<HUDComboInput>(args, first, second);
}

void HUDComboInput::Init()
{
    SetBaseWindow(HUD(kBaseWindowName).GetHandle());
    BaseHUDElement::Init();
}

uint32_t HUDComboInput::HandleMessage(uint32_t id, void* data)
{
    if (id == kMsgClear)
        mHud.ClearText();
    return BaseHUDElement::HandleMessage(id, data);
}
