/*
 * Binds the badge element to its library window and sets fades for showing and hiding.
 */
#include "Gamelogic/Sample/SampleHeroBadge.h"

#include "BaseUtils/BUCRC.h"
#include "Gamelogic/Sample/SampleHeroHudLayout.h"

void SampleHeroBadge::Init()
{
    SetBaseWindow(HUD(BUCRCGenerate(samplehero::hud::kBadgeWindow)).GetHandle());
    BaseHUDElement::Init();
    SetTransitions(TRANSITION_FADE, TRANSITION_FADE);
}
