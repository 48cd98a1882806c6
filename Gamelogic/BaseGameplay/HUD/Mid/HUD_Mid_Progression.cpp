/*
 * Creates the page and hands its upper and lower window names to the base class, which does the
 * rest.
 */
#include "Gamelogic/BaseGameplay/HUD/Mid/HUD_Mid_Progression.h"

#include "Gamelogic/Main/GLInstanciate.h"

BaseObject* GLInstanciateHUD_Mid_Progression(const BaseArgs* args, uint32_t* first, uint32_t* second)
{
    return GLInstanciate<HUD_Mid_Progression>(args, first, second);
}

HUD_Mid_Progression::HUD_Mid_Progression(const BaseArgs* args) : HUDInfoPagePair(args, kUpperName, kLowerName) {}
