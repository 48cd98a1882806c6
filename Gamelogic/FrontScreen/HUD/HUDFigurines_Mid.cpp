/*
 * Adds biographies to the shared gallery viewer: it gives the base class its layout and overrides,
 * plus one further state for reading. From the active state HandleActiveExtra requests that state,
 * EnterReadBio loads the text of the selected entry, and UpdateReadBio slides the panel in,
 * measures the text once, scrolls it and slides the panel out again before going back. The static
 * selection, the panel's reverse flag and mbMeasure carry the progress between these calls.
 */
#include "Gamelogic/FrontScreen/HUD/HUDFigurines_Mid.h"

#include <algorithm>

#include "Engine/GameLogic/BaseArgs.h"
#include "Engine/GameLogic/GLAPIHUD.h"
#include "Engine/GameLogic/GLAPIResource.h"
#include "Engine/GameLogic/GLAPIString.h"
#include "Gamelogic/Common/Manager/UnlockablesManager.h"
#include "Gamelogic/FrontScreen/HUD/FrontScreenKit.h"
#include "Gamelogic/Main/GLInstanciate.h"

namespace {

constexpr uint32_t kMainSlot = 0;
constexpr uint32_t kModes = 3;
constexpr float kNoDelay = 0.0f;
constexpr float kOneLine = 1.0f;
constexpr uint32_t kBioUnits = 1024;

// The values are matched to the Layout fields by position, so their order here has to follow that
// struct.
constexpr FrontScreenViewer::Layout kLayout = {
    HUDFigurines_Mid::kListName,           HUDFigurines_Mid::kArgEntries,
    HUDFigurines_Mid::kEntryUnlockId,      HUDFigurines_Mid::kEntrySize,
    HUDFigurines_Mid::kArgLockedName,      HUDFigurines_Mid::kArgLockedModel,
    HUDFigurines_Mid::kArgLockedThumbnail, {HUDFigurines_Mid::kAreaNames[0], HUDFigurines_Mid::kAreaNames[1]},
    HUDFigurines_Mid::STATE_OUTRO,         kModes,
};

} // namespace

BaseObject* GLInstanciateHUDFigurines_Mid(const BaseArgs* args, uint32_t* first, uint32_t* second)
{
    return GLInstanciate<HUDFigurines_Mid>(args, first, second);
}

HUDFigurines_Mid::HUDFigurines_Mid(const BaseArgs* args)
    : FrontScreenViewer(STATE_COUNT, args, kLayout, smuiCurSelected)
{
    // STATE_READBIO is 4, which stays below the STATE_COUNT of 6 passed to the base.
    SetStateFn(STATE_READBIO, static_cast<StepFn>(&HUDFigurines_Mid::UpdateReadBio),
               static_cast<TransitionFn>(&HUDFigurines_Mid::EnterReadBio), nullptr, nullptr, nullptr, nullptr,
               BaseObjectStateEntry::kNoParent);
}

void HUDFigurines_Mid::PostInit()
{
    FrontScreenViewer::PostInit();
    mBioButton.Init(kBioButtonName);
    // The placed position is the end of the slide, so it is read before the animation is set. With
    // a home x of 0.5 the button runs from 0.2 to 0.5.
    const BXVector2 button = mBioButton.GetPos();
    mBioButton.AnimSetTranslation(button - BXVector2(kBioButtonShift, 0.0f), button, kNoResourceHandle,
                                  kNoResourceHandle);
    mBioButton.AnimSetTiming(kBioButtonTime, kNoDelay);
    mBioPanel.Init(kBioPanelName);
    mBioPanel.SetVisible(false);
    const ResourceHandle curve =
        gpAPIResource != nullptr ? gpAPIResource->FindResourceFromCRC(CM_RESOURCE_CURVE, GalleryCarousel::kCurveName)
                                 : kNoResourceHandle;
    const BXVector2 panel = mBioPanel.GetPos();
    // The panel starts one unit along x from its home. UpdateReadBio plays the same slide in
    // reverse to close it.
    mBioPanel.AnimSetTranslation(panel + BXVector2::sUnitX, panel, curve, curve);
    mBioPanel.AnimSetTiming(kBioPanelTime, kNoDelay);
    mBioText.Init(kBioTextName);
}

bool HUDFigurines_Mid::IsItemUnlocked(uint32_t entry) const
{
    return UnlockablesManager::IsBioUnlocked(EntryField(entry, kEntryUnlockId));
}

bool HUDFigurines_Mid::IsItemViewed(uint32_t entry) const
{
    return UnlockablesManager::IsBioViewed(EntryField(entry, kEntryUnlockId));
}

void HUDFigurines_Mid::ViewItem(uint32_t entry)
{
    UnlockablesManager::ViewBio(EntryField(entry, kEntryUnlockId));
}

bool HUDFigurines_Mid::HasBio() const
{
    // The selection test comes first so that no entry field is read without a selection.
    return HasSelection() && EntryField(smuiCurSelected, kEntryBio) != kNoBio;
}

void HUDFigurines_Mid::ShowBioButton(bool show)
{
    // Rewinding only on a change lets a caller repeat the same value without restarting the slide.
    if (mBioButton.IsVisible() == show)
        return;
    mBioButton.SetVisible(show);
    mBioButton.AnimReset();
}

void HUDFigurines_Mid::AnimateExtras(float dt)
{
    mBioButton.AnimUpdate(dt);
}

bool HUDFigurines_Mid::HandleActiveExtra()
{
    if (!FrontScreenKit::IsDown(FrontScreenKit::kInputMenuOpt2) || !IsSelectedUnlocked() || !HasBio())
        return false;
    FrontScreenKit::PlaySound(mpMenuSounds, FrontScreenKit::kSoundConfirm);
    SetNextState(STATE_READBIO, kMainSlot);
    return true;
}

void HUDFigurines_Mid::ActivateExtraArea()
{
    FrontScreenKit::SendToNamed(kBioAreaName, FrontScreenKit::kMsgActivate, &mBioButton);
}

void HUDFigurines_Mid::DeactivateExtraArea()
{
    FrontScreenKit::SendToNamed(kBioAreaName, FrontScreenKit::kMsgDeActivate, nullptr);
}

void HUDFigurines_Mid::EnterReadBio(uint32_t)
{
    // A previous close leaves the reverse flag set. Kept, it would make UpdateReadBio take the
    // finished opening for a finished close.
    mBioPanel.SetFlags(mBioPanel.GetFlags() & ~AnimatedHUD::kFlagReverse);
    mBioPanel.AnimReset();
    mBioPanel.SetVisible(true);
    mBioText.SetHeight(kOneLine);
    mBioText.SetPosY(0.0f);
    mBioText.SetText(FrontScreenKit::FindString(EntryField(smuiCurSelected, kEntryBio)));
    // One is the neutral start for the multiplication in UpdateReadBio.
    mfBioHeight = kOneLine;
    mbMeasure = true;
    RefreshButtons();
}

void HUDFigurines_Mid::UpdateReadBio(float)
{
    const float dt = FrontScreenKit::Delta();
    mBioPanel.AnimUpdate(dt);
    // Input waits until the slide is over, in both directions.
    if (!FrontScreenKit::IsDone(mBioPanel, kBioPanelTime))
        return;
    if ((mBioPanel.GetFlags() & AnimatedHUD::kFlagReverse) != 0) {
        mBioPanel.SetVisible(false);
        SetNextState(STATE_ACTIVE, kMainSlot);
        return;
    }
    // Measuring runs once per opening, because the height is multiplied in place: 1 times a
    // measured 6 gives 6, but a second pass would give 36. Without the HUD interface the height
    // stays 1 and the text does not scroll.
    if (mbMeasure) {
        mbMeasure = false;
        char16_t text[kBioUnits] = {};
        if (gpAPIString != nullptr)
            gpAPIString->GetUnformattedWString(text, kBioUnits,
                                               FrontScreenKit::FindString(EntryField(smuiCurSelected, kEntryBio)));
        if (gpAPIHUD != nullptr)
            mfBioHeight *= gpAPIHUD->TextWndGetStringHeight(mBioText.GetHandle(), text);
        mBioText.SetHeight(mfBioHeight);
    }
    if (FrontScreenKit::IsDown(FrontScreenKit::kInputMenuBack)) {
        FrontScreenKit::PlaySound(mpMenuSounds, FrontScreenKit::kSoundBack);
        mBioPanel.SetFlags(mBioPanel.GetFlags() | AnimatedHUD::kFlagReverse);
        mBioPanel.AnimReset();
        return;
    }
    const float axis = FrontScreenKit::Axis(FrontScreenKit::kInputMenuY);
    // Text of one line has nothing to scroll, and leaving here also keeps the lower clamp bound
    // below the upper one. A height of 6 allows positions from -5 to 0.
    if (mfBioHeight <= kOneLine || (axis <= kViewDeadZone && axis >= -kViewDeadZone))
        return;
    mBioText.SetPosY(std::clamp(mBioText.GetPosY() - axis * kScrollStep, kOneLine - mfBioHeight, 0.0f));
}
