/*
 * Holds the factory and constructor of a page pair whose two window names are all it contributes.
 */
#include "Gamelogic/BaseGameplay/HUD/Mid/HUD_Mid_Skype.h"

#include "Gamelogic/Main/GLInstanciate.h"

BaseObject* GLInstanciateHUD_Mid_Skype(const BaseArgs* args, uint32_t* first, uint32_t* second)
{
    return GLInstanciate<HUD_Mid_Skype>(args, first, second);
}

HUD_Mid_Skype::HUD_Mid_Skype(const BaseArgs* args) : HUDInfoPagePair(args, kUpperName, kLowerName) {}
