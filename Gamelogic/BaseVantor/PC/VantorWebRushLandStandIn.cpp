// Stand-in: the rush's landing state, target verdicts and effects until they
// land. The landing hands the hero to the ground move at once; the effects
// and the collision flags do nothing.
#include "Gamelogic/BaseVantor/PC/Vantor.h"
#include "Gamelogic/BaseVantor/PC/VantorWebRush.h"

bool VantorWebRush::CheckWebRushInteraction()
{
    return false;
}

void VantorWebRush::EnableWebRushCollisions(bool) {}

void VantorWebRush::KillWebRushFX() {}

void VantorWebRush::EnterLand(uint32_t)
{
    mbLanded = 1;
    if (Vantor* hero = GetVantor())
        hero->SafeSetNextMainModule(&hero->GetGroundMove());
}
