/*
 * Shows concept art in a gallery and grows the selected picture to a full view. The base class
 * runs the states, the strip and the panel; this class adds a preview window that is animated
 * alongside the panel. One transition state plays both ways, forwards into the view and reversed
 * out of it. The preview is shown and hidden on its own, so it stays on screen while the panel is
 * hidden for viewing.
 */
#include "Gamelogic/FrontScreen/HUD/HUDConceptArt_Mid.h"

#include "Engine/GameLogic/BaseArgs.h"
#include "Gamelogic/Common/HUD/HUDButtonHelper.h"
#include "Gamelogic/Common/Manager/UnlockablesManager.h"
#include "Gamelogic/FrontScreen/HUD/FrontScreenKit.h"
#include "Gamelogic/Main/GLInstanciate.h"

namespace {

constexpr uint32_t kMainSlot = 0;
constexpr float kNoDelay = 0.0f;

constexpr FrontScreenGallery::Layout kLayout = {HUDConceptArt_Mid::kPanelName, HUDConceptArt_Mid::kTitleName,
                                                HUDConceptArt_Mid::kCarouselNames, HUDConceptArt_Mid::kItemSize};

} // namespace

BaseObject* GLInstanciateHUDConceptArt_Mid(const BaseArgs* args, uint32_t* first, uint32_t* second)
{
    return GLInstanciate<HUDConceptArt_Mid>(args, first, second);
}

HUDConceptArt_Mid::HUDConceptArt_Mid(const BaseArgs* args) : FrontScreenGallery(args, kLayout, smuiCurSelected) {}

void HUDConceptArt_Mid::PostInit()
{
    FrontScreenGallery::PostInit();
    mPreview.Init(kPreviewName);
    // Needed only for its position and size, which are the end point of the preview's growth, so a
    // local is enough.
    HUD full;
    full.Init(kFullViewName);
    // The preview's current place and size become the start of the animation, so they have to be
    // read before anything has moved it.
    mPreview.AnimSetTranslation(mPreview.GetPos(), full.GetPos(), kNoResourceHandle, kNoResourceHandle);
    mPreview.AnimSetScaling(BXVector2(mPreview.GetWidth(), mPreview.GetHeight()),
                            BXVector2(full.GetWidth(), full.GetHeight()), kNoResourceHandle, kNoResourceHandle);
    mPreview.AnimSetTiming(kPreviewTime, kNoDelay);
}

bool HUDConceptArt_Mid::IsItemUnlocked(uint32_t item) const
{
    return UnlockablesManager::IsArtUnlocked(ItemField(item, kItemArtId));
}

bool HUDConceptArt_Mid::IsItemViewed(uint32_t item) const
{
    return UnlockablesManager::IsArtViewed(ItemField(item, kItemArtId));
}

void HUDConceptArt_Mid::ViewItem(uint32_t item)
{
    UnlockablesManager::ViewArt(ItemField(item, kItemArtId));
}

ResourceHandle HUDConceptArt_Mid::ThumbnailOf(uint32_t item, bool unlocked) const
{
    return FrontScreenKit::FindTexture(unlocked ? ItemField(item, kItemPicture) : ArgField(kArgLockedPicture));
}

void HUDConceptArt_Mid::ShowSelected(bool unlocked)
{
    const uint32_t title = unlocked ? ItemField(smuiCurSelected, kItemTitle) : ArgField(kArgLockedTitle);
    mTitle.SetText(FrontScreenKit::FindString(title));
    // Goes through ThumbnailOf so that preview and strip agree, including on the locked picture.
    mPreview.SetTexture(ThumbnailOf(smuiCurSelected, unlocked));
}

void HUDConceptArt_Mid::RefreshButtons()
{
    FrontScreenKit::ClearButtons();
    HUDButtonHelper::AddButton(FrontScreenKit::kButtonBack, HUDBUTTONHELPERLAYER_2);
}

void HUDConceptArt_Mid::OnEnterIntro()
{
    // Switched back on in OnExitOutro; the two calls have to stay paired.
    FrontScreenKit::SetStereo(false);
    mPreview.SetVisible(true);
}

void HUDConceptArt_Mid::OnExitOutro()
{
    mPreview.SetVisible(false);
    FrontScreenKit::SetStereo(true);
}

void HUDConceptArt_Mid::EnterTransition(uint32_t previous)
{
    mbViewing = previous == STATE_ACTIVE;
    SetAnimParams(false, mbViewing);
    const uint32_t flags = mPreview.GetFlags();
    // Only the reverse bit changes and the other flags are kept. Coming from STATE_ACTIVE it is
    // cleared and the preview grows; coming from STATE_VIEWING it is set and the preview shrinks
    // back.
    mPreview.SetFlags(mbViewing ? flags & ~AnimatedHUD::kFlagReverse : flags | AnimatedHUD::kFlagReverse);
    // Both restart after their directions are set, so panel and preview run from the same moment.
    mPanel.AnimReset();
    mPreview.AnimReset();
}

void HUDConceptArt_Mid::AnimateTransition(float dt)
{
    FrontScreenGallery::AnimateTransition(dt);
    // The base class does not know the preview, which would stand still without this step.
    mPreview.AnimUpdate(dt);
}

void HUDConceptArt_Mid::EnterViewing(uint32_t)
{
    mPanel.SetVisible(false);
    RefreshButtons();
}

void HUDConceptArt_Mid::UpdateViewing(float)
{
    if (!FrontScreenKit::IsDown(FrontScreenKit::kInputMenuBack))
        return;
    FrontScreenKit::PlaySound(mpMenuSounds, FrontScreenKit::kSoundBack);
    SetNextState(STATE_TRANSITION, kMainSlot);
}

void HUDConceptArt_Mid::ExitViewing(uint32_t)
{
    // Made visible before the return transition, which animates the panel back in.
    mPanel.SetVisible(true);
    RefreshButtons();
}
