/*
 * Plays collected recordings from a gallery whose states and strip the base class runs. Confirm on
 * an unlocked item goes through the transition into the viewing state, which hides the panel and
 * starts playback. The way back hangs on the evidence-ended message: the back button only stops
 * the recording, and HandleMessage then starts the return transition. Each item record holds the
 * evidence index used for the unlock queries and for playback.
 */
#include "Gamelogic/FrontScreen/HUD/HUDAudioEvidence_Mid.h"

#include "Engine/GameLogic/BaseArgs.h"
#include "Gamelogic/Common/HUD/HUDButtonHelper.h"
#include "Gamelogic/Common/HUD/MenuUtil.h"
#include "Gamelogic/Common/Manager/Audio/AudioEvidenceManager.h"
#include "Gamelogic/Common/Manager/UnlockablesManager.h"
#include "Gamelogic/FrontScreen/HUD/FrontScreenKit.h"
#include "Gamelogic/Main/GLInstanciate.h"

namespace {

constexpr uint32_t kMainSlot = 0;

constexpr FrontScreenGallery::Layout kLayout = {HUDAudioEvidence_Mid::kPanelName, HUDAudioEvidence_Mid::kTitleName,
                                                HUDAudioEvidence_Mid::kCarouselNames, HUDAudioEvidence_Mid::kItemSize};

} // namespace

BaseObject* GLInstanciateHUDAudioEvidence_Mid(const BaseArgs* args, uint32_t* first, uint32_t* second)
{
    return GLInstanciate<HUDAudioEvidence_Mid>(args, first, second);
}

HUDAudioEvidence_Mid::HUDAudioEvidence_Mid(const BaseArgs* args) : FrontScreenGallery(args, kLayout, smuiCurSelected) {}

void HUDAudioEvidence_Mid::PostInit()
{
    FrontScreenGallery::PostInit();
    mLockedOverlay.Init(kLockedOverlayName);
}

uint32_t HUDAudioEvidence_Mid::HandleMessage(uint32_t id, void* data)
{
    if (id != AudioEvidenceManager::kMsgEvidenceEnded)
        return FrontScreenGallery::HandleMessage(id, data);
    // Only a recording this gallery plays brings the list back.
    if (GetCurrentState(kMainSlot) == STATE_VIEWING)
        SetNextState(STATE_TRANSITION, kMainSlot);
    // Reported as handled in every state, so the base class does not see this message.
    return 1;
}

bool HUDAudioEvidence_Mid::IsItemUnlocked(uint32_t item) const
{
    return UnlockablesManager::IsAudioEvidenceUnlocked(ItemField(item, kItemIndex));
}

bool HUDAudioEvidence_Mid::IsItemViewed(uint32_t item) const
{
    return UnlockablesManager::IsAudioEvidenceViewed(ItemField(item, kItemIndex));
}

void HUDAudioEvidence_Mid::ViewItem(uint32_t item)
{
    UnlockablesManager::ViewAudioEvidence(ItemField(item, kItemIndex));
}

ResourceHandle HUDAudioEvidence_Mid::ThumbnailOf(uint32_t, bool unlocked) const
{
    // The item number goes unused because the recordings share two pictures, one for unlocked and
    // one for locked.
    return FrontScreenKit::FindTexture(ArgField(unlocked ? kArgUnlockedThumbnail : kArgLockedThumbnail));
}

void HUDAudioEvidence_Mid::ShowSelected(bool unlocked)
{
    mLockedOverlay.SetVisible(!unlocked);
    const uint32_t title = unlocked ? ItemField(smuiCurSelected, kItemTitle) : ArgField(kArgLockedTitle);
    mTitle.SetText(FrontScreenKit::FindString(title));
}

void HUDAudioEvidence_Mid::RefreshButtons()
{
    FrontScreenKit::ClearButtons();
    // The same condition guards HandleConfirm; keep the two in step so that the button is offered
    // just where confirm works.
    if (HasSelection() && IsItemUnlocked(smuiCurSelected))
        HUDButtonHelper::AddButton(kButtonPlay, HUDBUTTONHELPERLAYER_2);
    HUDButtonHelper::AddButton(FrontScreenKit::kButtonBack, HUDBUTTONHELPERLAYER_2);
}

bool HUDAudioEvidence_Mid::HandleConfirm()
{
    // A touch on an arrow comes with the confirm of the same tap.
    if (IsTouched() || !FrontScreenKit::IsDown(FrontScreenKit::kInputMenuSelect))
        return false;
    if (!HasSelection() || !IsItemUnlocked(smuiCurSelected))
        return false;
    FrontScreenKit::PlaySound(mpMenuSounds, FrontScreenKit::kSoundConfirm);
    // The arrows' touch areas are released before the list goes away, so a tap cannot move the
    // selection during the transition.
    mCarousel.DeactivateAreas();
    SetNextState(STATE_TRANSITION, kMainSlot);
    return true;
}

void HUDAudioEvidence_Mid::OnExitOutro()
{
    // The overlay is switched apart from the panel and stays up if a locked item was selected
    // last.
    mLockedOverlay.SetVisible(false);
}

void HUDAudioEvidence_Mid::EnterTransition(uint32_t previous)
{
    // One state serves both directions, and the state just left tells which: from STATE_ACTIVE the
    // list is put away, from STATE_VIEWING it comes back.
    mbViewing = previous == STATE_ACTIVE;
    SetAnimParams(false, mbViewing);
    mPanel.AnimReset();
}

void HUDAudioEvidence_Mid::EnterViewing(uint32_t)
{
    mPanel.SetVisible(false);
    // Uses the selection as it stood at the confirm and passes this object's handle along, since
    // HandleMessage waits for the end of the recording.
    AudioEvidenceManager::PlayAudioEvidences(ItemField(smuiCurSelected, kItemIndex), FrontScreenKit::Self());
    RefreshButtons();
    MenuUtil::FireList(GetArgs(), kArgStartActions);
}

void HUDAudioEvidence_Mid::UpdateViewing(float)
{
    if (!FrontScreenKit::IsDown(FrontScreenKit::kInputMenuBack))
        return;
    FrontScreenKit::PlaySound(mpMenuSounds, FrontScreenKit::kSoundBack);
    // No state change here: the list returns when the ended message arrives.
    AudioEvidenceManager::StopPlayingAudioEvidence();
}

void HUDAudioEvidence_Mid::ExitViewing(uint32_t)
{
    // Undoes the hiding in EnterViewing, so the panel can be seen while the return transition
    // plays.
    mPanel.SetVisible(true);
    RefreshButtons();
    MenuUtil::FireList(GetArgs(), kArgEndActions);
}
