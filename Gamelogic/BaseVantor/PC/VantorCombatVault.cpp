// The vault over a ledge that plays before a web-rush engagement when a
// ledge lies between the hero and the enemy, and the web rush back asked
// for during a dodge.
#include "Engine/GameLogic/GLAPIInput.h"
#include "Engine/GameLogic/GLAPIPhysic.h"
#include "Engine/GameLogic/GLAPIResource.h"
#include "Gamelogic/BaseVantor/PC/Vantor.h"
#include "Gamelogic/BaseVantor/PC/VantorCombat.h"
#include "Gamelogic/Common/Util/PlayerData.h"
#include "Gamelogic/Main/SelfHandle.h"

namespace {

const BXVector3 kUp(0.0f, 1.0f, 0.0f);
constexpr uint32_t kVaultInCue = 0x1D07C953;
constexpr uint32_t kVaultOutCue = 0xFC7F4D2E;
constexpr uint32_t kVaultSectionFlags = 24;
constexpr uint32_t kInputWebRushBack = 61;
constexpr uint32_t kCombatInputMask = 128;

ResourceHandle FindCue(uint32_t name)
{
    return gpAPIResource != nullptr ? gpAPIResource->FindResourceFromCRC(CM_RESOURCE_ANIMATION_CUE, name)
                                    : kNoResourceHandle;
}

} // namespace

// The hero faces the enemy on the ground plane only, keeps his present position and gets two cues
// that replace whatever the move held in its start and recover slots.
void VantorCombat::EnterVaultOver(uint32_t)
{
    SendToActiveCamera(kMsgLeapCamera, nullptr);
    RegisterFollowUpCamera();
    // Speed left over from the previous move is cleared first, so that it does not carry the hero
    // on while the vault plays.
    if (gpAPIPhysic != nullptr)
        gpAPIPhysic->SetLinearVelocity(kSelf, nullptr, BUVector3(0.0f, 0.0f, 0.0f));
    ResetCombatCollisions();
    mahSectionAnims[kSectionStart] = FindCue(kVaultInCue);
    mahSectionAnims[kSectionRecover] = FindCue(kVaultOutCue);
    // Height is dropped before normalizing, so an enemy above or below does not tilt the hero.
    // From (0, 0, 0) to an enemy at (3, 2, 4), facing is (3, 0, 4), then (0.6, 0, 0.8).
    BXVector3 facing = GetObjPos(mhMainTarget) - PlayerData::smHeroPos.GetTranslation();
    facing.y = 0.0f;
    // A zero length means the enemy is straight above or below; the hero then keeps his current
    // facing, as a zero vector gives no orientation.
    if (facing.TryNormalize() == 0.0f)
        facing = PlayerData::smHeroPos.GetRow(BXMatrix3::kAtRow);
    mPlayPos = PlayerData::smHeroPos.GetTranslation();
    mPlayOri.FromAtAndWantedUp(facing, kUp);
    PlayLeadAnim();
    PlaySectionOnCombatCue(kSectionStart, kVaultSectionFlags);
}

void VantorCombat::ExitVaultOver(uint32_t)
{
    ClearOverrideCamera();
    SetCombatDisableCollisionFlag(true);
}

// The press is latched in mbWebRushBackRequest and acted on in a later call, once the dodge allows
// move input. Another combat input accepted in the meantime cancels it.
void VantorCombat::HandleDodgeWebRushBack()
{
    const bool pressed = gpAPIInput != nullptr && gpAPIInput->GetInput(kInputWebRushBack, kCombatInputMask) != 0.0f;
    // Old input is wiped only when the request is first made; holding the button does not wipe it
    // again.
    if (mbWebRushBackRequest == 0 && pressed) {
        mCombatHelper.ClearMnemonics();
        mCombatHelper.ResetInputDurations();
        mbWebRushBackRequest = 1;
    }
    if (mCombatHelper.CheckCombatInput()) {
        mbWebRushBackRequest = 0;
        return;
    }
    if (mbWebRushBackRequest == 0 || mCombatHelper.mbMoveInputAllowed == 0)
        return;
    // The request is spent before the selector is asked, so a refused web rush back is not retried
    // on the next call.
    mbWebRushBackRequest = 0;
    Vantor* hero = GetVantor();
    if (hero != nullptr && hero->GetWebRushSelector().CanWebRushBack())
        hero->GetWebRushSelector().PerformWebRushBack();
}
