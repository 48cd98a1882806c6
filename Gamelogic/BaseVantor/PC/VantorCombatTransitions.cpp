// The ways out of an attack state: to another hero module once the move
// allows it, or back to navigation.
#include "Engine/GameLogic/GLAPIEngine.h"
#include "Engine/GameLogic/GLAPILogic.h"
#include "Gamelogic/BaseVantor/PC/Vantor.h"
#include "Gamelogic/BaseVantor/PC/VantorCombat.h"
#include "Gamelogic/BaseVantor/PC/VantorWebRushSelector.h"
#include "Gamelogic/Common/Util/PlayerData.h"

namespace {

float FrameTime()
{
    return gpAPIEngine != nullptr ? gpAPIEngine->GetDeltaTime(DELTA_STEP) : 0.0f;
}

} // namespace

// Without web-rush moves the selector is told not to offer any; the
// transition-check byte (an animation event) opens the way out.
bool VantorCombat::CheckModuleTransition(float dt)
{
    Vantor* hero = GetVantor();
    if (hero == nullptr)
        return false;
    if (CanUseWebRushMoves()) {
        if (hero->CheckTransition(Vantor::CHECK_COMBAT_MODULE, dt))
            return true;
    } else if (gpAPILogic != nullptr) {
        gpAPILogic->SendMessage(PlayerData::smPlayerInfo.mhSelectorReceiver, nullptr, VantorWebRushSelector::kMsgForbid,
                                nullptr);
    }
    if (mbTransitionCheck == 0)
        return false;
    ResetCombatCollisions();
    if (GetCurrentState(0) == VNCOMBAT_JUMP)
        return hero->CheckTransition(Vantor::CHECK_COMBAT_ALT, dt);
    return TryCheckNavigationTransition(FrameTime());
}

bool VantorCombat::TryCheckNavigationTransition(float dt)
{
    Vantor* hero = GetVantor();
    if (hero == nullptr || gpAPIEngine == nullptr || gpAPIEngine->GetFrameCount() == muiMoveStartFrame)
        return false;
    if (!hero->CheckTransition(Vantor::CHECK_COMBAT_NAVIGATION, dt))
        AskDefaultModule();
    return true;
}
