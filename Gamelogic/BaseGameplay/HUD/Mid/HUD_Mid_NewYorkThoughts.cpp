/*
 * Builds the page from its two window names and leaves opening, sliding and closing to the pair
 * base class.
 */
#include "Gamelogic/BaseGameplay/HUD/Mid/HUD_Mid_NewYorkThoughts.h"

#include "Gamelogic/Main/GLInstanciate.h"

BaseObject* GLInstanciateHUD_Mid_NewYorkThoughts(const BaseArgs* args, uint32_t* first, uint32_t* second)
{
    return GLInstanciate<HUD_Mid_NewYorkThoughts>(args, first, second);
}

HUD_Mid_NewYorkThoughts::HUD_Mid_NewYorkThoughts(const BaseArgs* args) : HUDInfoPagePair(args, kUpperName, kLowerName)
{}
