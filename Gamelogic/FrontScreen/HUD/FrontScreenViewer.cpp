/*
 * Runs a gallery screen as a state machine: a list slides in, an entry is picked in the carousel,
 * its model can be inspected, and the list slides out again. The activate message resets the
 * selection and requests the intro; the active state reads input, and one transition state serves
 * both ways between list and view. Intro, transition and outro move on when the list's own
 * animation clock reaches the slide time. The home placements of list, model and stand are read in
 * PostInit, so that has to run before the first activation.
 */
#include "Gamelogic/FrontScreen/HUD/FrontScreenViewer.h"

#include <algorithm>
#include <limits>

#include "Engine/GameLogic/BaseArgs.h"
#include "Engine/GameLogic/GLAPI3dObj.h"
#include "Engine/GameLogic/GLAPIGameObj.h"
#include "Engine/GameLogic/GLAPIResource.h"
#include "Gamelogic/Common/Base/ActionContext.h"
#include "Gamelogic/Common/HUD/HUDButtonHelper.h"
#include "Gamelogic/FrontScreen/HUD/FrontScreenKit.h"
#include "Gamelogic/Main/Math/MathUtil.h"

namespace {

constexpr uint32_t kMainSlot = 0;
constexpr uint32_t kFirstEntry = 0;
// Marks a transition towards the view. It is stored and compared unchanged, so the exact == test
// on a float holds.
constexpr float kToView = std::numeric_limits<float>::max();
constexpr unsigned int kActivateOff = 0;
const BXVector3 kVertical(0.0f, 1.0f, 0.0f);

} // namespace

// The selection is kept by reference: it belongs to the caller, must outlive this object and is
// written here on activation and on moves. The outro takes its number from the layout, as State_e
// stops at 3.
FrontScreenViewer::FrontScreenViewer(uint32_t stateCount, const BaseArgs* args, const Layout& layout,
                                     uint32_t& selected)
    : BaseLogic(stateCount, args), mruiSelected(selected), mLayout(layout)
{
    SetStateFn(STATE_INTRO, static_cast<StepFn>(&FrontScreenViewer::UpdateIntro),
               static_cast<TransitionFn>(&FrontScreenViewer::EnterIntro), nullptr, nullptr, nullptr, nullptr,
               BaseObjectStateEntry::kNoParent);
    SetStateFn(STATE_ACTIVE, static_cast<StepFn>(&FrontScreenViewer::UpdateActive),
               static_cast<TransitionFn>(&FrontScreenViewer::EnterActive), nullptr, nullptr, nullptr, nullptr,
               BaseObjectStateEntry::kNoParent);
    SetStateFn(STATE_TRANSITION, static_cast<StepFn>(&FrontScreenViewer::UpdateTransition),
               static_cast<TransitionFn>(&FrontScreenViewer::EnterTransition), nullptr, nullptr, nullptr, nullptr,
               BaseObjectStateEntry::kNoParent);
    SetStateFn(STATE_VIEWING, static_cast<StepFn>(&FrontScreenViewer::UpdateViewing),
               static_cast<TransitionFn>(&FrontScreenViewer::EnterViewing),
               static_cast<TransitionFn>(&FrontScreenViewer::ExitViewing), nullptr, nullptr, nullptr,
               BaseObjectStateEntry::kNoParent);
    // The outro has no enter function, so whoever requests it must first set up and rewind the
    // exit slide, as UpdateActive does.
    SetStateFn(layout.mOutroState, static_cast<StepFn>(&FrontScreenViewer::UpdateOutro), nullptr,
               static_cast<TransitionFn>(&FrontScreenViewer::ExitOutro), nullptr, nullptr, nullptr,
               BaseObjectStateEntry::kNoParent);
    SetNextState(kNoState, kMainSlot);
}

void FrontScreenViewer::PostInit()
{
    FrontScreenKit::Bind(mList, mLayout.mList, FrontScreenKit::kLowerRoot);
    mpMenuSounds = FrontScreenKit::FindMenuSounds();
    GalleryCarousel::Names names = {};
    for (uint32_t i = 0; i < GalleryCarousel::kSlots; ++i) {
        names.mThumbnails[i] = kThumbnailNames[i];
        names.mMarkers[i] = kBadgeNames[i];
    }
    for (uint32_t i = 0; i < GalleryCarousel::kArrows; ++i) {
        names.mArrows[i] = kArrowNames[i];
        names.mAreas[i] = mLayout.mAreas[i];
    }
    mCarousel.Bind(names);
    mName.Init(kNameWindowName);
    mLocked.Init(kLockedName);
    mhModel = GLAPIGameObj::FindGameObjFromCRC(GAMEOBJ_3DOBJ, kModelName);
    mhStand = GLAPIGameObj::FindGameObjFromCRC(GAMEOBJ_3DOBJ, kStandName);
    // Read before anything moves the objects: the homes are the centre of the zoom and raise
    // limits and the place the models are put back to.
    mModelHome = PlacementOf(mhModel);
    mStandHome = PlacementOf(mhStand);
    mvListHome = mList.GetPos();
    SetAnimParams(true, false);
}

uint32_t FrontScreenViewer::EntryCount() const
{
    return FrontScreenKit::ListCount(GetArgs(), mLayout.mArgEntries, mLayout.mEntrySize);
}

uint32_t FrontScreenViewer::EntryField(uint32_t entry, uint32_t offset) const
{
    return FrontScreenKit::ArgWord(FrontScreenKit::ListEntry(GetArgs(), mLayout.mArgEntries, entry, mLayout.mEntrySize),
                                   offset);
}

ResourceHandle FrontScreenViewer::ThumbnailOf(uint32_t entry, bool unlocked) const
{
    return FrontScreenKit::FindTexture(unlocked ? EntryField(entry, kEntryThumbnail)
                                                : ArgField(mLayout.mArgLockedThumbnail));
}

void FrontScreenViewer::SetAnimParams(bool fromRight, bool exit)
{
    FrontScreenKit::SetSlide(mList, mvListHome, fromRight, exit);
}

FrontScreenViewer::Placement FrontScreenViewer::PlacementOf(GameObjHandle object)
{
    Placement placement;
    BXVector3 right;
    GLAPIGameObj::GetPos(object, nullptr, &right, &placement.mUp, &placement.mAt, &placement.mPos);
    return placement;
}

void FrontScreenViewer::Place(GameObjHandle object, const Placement& placement)
{
    GLAPIGameObj::SetPosAt(object, nullptr, &placement.mUp, &placement.mAt, &placement.mPos);
}

uint32_t FrontScreenViewer::HandleMessage(uint32_t id, void* data)
{
    if (id != FrontScreenKit::kMsgActivate)
        return BaseLogic::HandleMessage(id, data);
    Activate();
    // An earlier outro leaves the slide set to exit and its clock at the end. Without these two
    // calls the list would play the wrong way and UpdateIntro would find it done at once.
    SetAnimParams(true, false);
    mList.AnimReset();
    return 1;
}

uint32_t FrontScreenViewer::HandleAction(const ActionContext* context)
{
    if (context == nullptr || context->mpAction == nullptr ||
        context->mpAction->muiTypeId != FrontScreenKit::kActionSelect)
        return BaseLogic::HandleAction(context);
    // Touch values 1 to the mode count set one mode flag each.
    const uint32_t value = FrontScreenKit::ActionIndex(context);
    // The flags are rewritten together, so at most one is set. With mModes at 2, value 2 gives
    // false, true, false, while 0 or 3 clears all three.
    for (uint32_t i = 0; i < kModeCount; ++i)
        mabModes[i] = i < mLayout.mModes && value == i + 1;
    RefreshButtons();
    return 1;
}

// Rebuilds the icons from nothing, so it has to be called again after a change of state, mode or
// selection. The first two modes replace the view icon; outside the active state only back is
// added.
void FrontScreenViewer::RefreshButtons()
{
    FrontScreenKit::ClearButtons();
    const bool active = GetCurrentState(kMainSlot) == STATE_ACTIVE;
    if (active) {
        if (mabModes[0])
            HUDButtonHelper::AddButton(kButtonModeA, HUDBUTTONHELPERLAYER_2);
        else if (mabModes[1])
            HUDButtonHelper::AddButton(kButtonModeB, HUDBUTTONHELPERLAYER_2);
        else if (IsSelectedUnlocked())
            HUDButtonHelper::AddButton(kButtonView, HUDBUTTONHELPERLAYER_2);
    }
    HUDButtonHelper::AddButton(FrontScreenKit::kButtonBack, HUDBUTTONHELPERLAYER_2);
    if (active && IsSelectedUnlocked() && HasBio())
        HUDButtonHelper::AddButton(kButtonBio, HUDBUTTONHELPERLAYER_2);
}

void FrontScreenViewer::SetModelsActive(bool on)
{
    const unsigned int state = on ? GLAPIGameObj::kActivateOn : kActivateOff;
    for (GameObjHandle object : {mhModel, mhStand})
        if (object != kNoGameObjHandle)
            GLAPIGameObj::Activate(object, nullptr, state);
}

// The selection is reset first because arrows and content are worked out from it. Filling for a
// move to the right matches Rest, which parks the strip at the end of such a move: entry 0 sits in
// slot 2, entry 1 in slot 3.
void FrontScreenViewer::Activate()
{
    FrontScreenKit::ActivateSelf();
    FrontScreenKit::SendToNamed(FrontScreenKit::kControlName, FrontScreenKit::kMsgHideBackdrop, nullptr);
    mruiSelected = kFirstEntry;
    mCarousel.SetArrows(mruiSelected, EntryCount());
    UpdateContent(false);
    mCarousel.Rest();
    SetNextState(STATE_INTRO, kMainSlot);
}

// The direction must be that of the move that follows, as it decides which slot holds which entry.
// A locked entry, or an empty list, takes its name and model from the arguments.
void FrontScreenViewer::UpdateContent(bool left)
{
    const uint32_t count = EntryCount();
    const bool unlocked = IsSelectedUnlocked();
    mLocked.SetVisible(!unlocked);
    const uint32_t name = unlocked ? EntryField(mruiSelected, kEntryName) : ArgField(mLayout.mArgLockedName);
    mName.SetText(FrontScreenKit::FindString(name));
    const uint32_t model = unlocked ? EntryField(mruiSelected, kEntryModel) : ArgField(mLayout.mArgLockedModel);
    if (gpAPI3dObj != nullptr && gpAPIResource != nullptr && mhModel != kNoGameObjHandle)
        gpAPI3dObj->SetGeometry(mhModel, nullptr, gpAPIResource->FindResourceFromCRC(CM_RESOURCE_GEOMETRY, model));
    if (unlocked)
        SetModelsActive(true);
    ShowBioButton(unlocked && HasBio());
    // Comes before Fill, which asks IsItemViewed when it decides on the badge.
    if (unlocked)
        GalleryCarousel::See(*this, mruiSelected);
    mCarousel.Fill(*this, mruiSelected, count, left);
    RefreshButtons();
}

// Makes no range check: at entry 0 a left step would wrap the unsigned index, so ReadMove must
// have allowed the move.
void FrontScreenViewer::MoveHighlight(bool left)
{
    mruiSelected = left ? mruiSelected - 1 : mruiSelected + 1;
    mCarousel.SetArrows(mruiSelected, EntryCount());
    UpdateContent(left);
    mCarousel.Move(left);
}

void FrontScreenViewer::TurnModels(float angle)
{
    for (GameObjHandle object : {mhModel, mhStand})
        GLAPIGameObj::Rotate(object, nullptr, kVertical, angle);
}

void FrontScreenViewer::ShiftModels(const BXVector3& by)
{
    for (GameObjHandle object : {mhModel, mhStand}) {
        Placement placement = PlacementOf(object);
        placement.mPos = placement.mPos + by;
        GLAPIGameObj::SetPosAt(object, nullptr, nullptr, nullptr, &placement.mPos);
    }
}

void FrontScreenViewer::EnterIntro(uint32_t)
{
    mList.SetVisible(true);
    SetModelsActive(IsSelectedUnlocked());
    FrontScreenKit::SetRoomAlternate(true);
}

// The step passed in is ignored in favour of Delta, which goes on through pauses; the other
// updates do the same.
void FrontScreenViewer::UpdateIntro(float)
{
    const float dt = FrontScreenKit::Delta();
    mList.AnimUpdate(dt);
    AnimateExtras(dt);
    if (FrontScreenKit::IsDone(mList, FrontScreenKit::kSlideTime))
        SetNextState(STATE_ACTIVE, kMainSlot);
}

void FrontScreenViewer::EnterActive(uint32_t)
{
    mCarousel.ActivateAreas();
    ActivateExtraArea();
    mfRepeatTimer = 0.0f;
    RefreshButtons();
}

void FrontScreenViewer::UpdateActive(float)
{
    const float dt = FrontScreenKit::Delta();
    mCarousel.Update(dt);
    AnimateExtras(dt);
    // The wait holds back select and back as well as moves, while the animations above still run.
    // After a move, 0.35 s is about 21 frames at 60 frames per second.
    if (FrontScreenKit::RepeatWaits(mfRepeatTimer, dt))
        return;
    if (FrontScreenKit::IsDown(FrontScreenKit::kInputMenuSelect) && !AnyMode() && IsSelectedUnlocked()) {
        FrontScreenKit::PlaySound(mpMenuSounds, FrontScreenKit::kSoundConfirm);
        mCarousel.DeactivateAreas();
        SetNextState(STATE_TRANSITION, kMainSlot);
        return;
    }
    if (FrontScreenKit::IsDown(FrontScreenKit::kInputMenuBack)) {
        FrontScreenKit::PlaySound(mpMenuSounds, FrontScreenKit::kSoundBack);
        SetAnimParams(true, true);
        mList.AnimReset();
        mCarousel.DeactivateAreas();
        FrontScreenKit::ClearButtons();
        SetNextState(mLayout.mOutroState, kMainSlot);
        return;
    }
    if (HandleActiveExtra())
        return;
    bool left = false;
    if (!GalleryCarousel::ReadMove(mruiSelected, EntryCount(), left))
        return;
    MoveHighlight(left);
    GalleryCarousel::PlayMove(mpMenuSounds, left);
    mfRepeatTimer = FrontScreenKit::kGalleryRepeatDelay;
}

// Coming from the active state the list leaves. Otherwise it comes back, and the angle from the
// model's present facing to its home facing is kept for UpdateTransition to spread over the
// frames.
void FrontScreenViewer::EnterTransition(uint32_t previous)
{
    if (!HasBio())
        ShowBioButton(false);
    const bool toView = previous == STATE_ACTIVE;
    SetAnimParams(true, toView);
    mList.AnimReset();
    mfTargetAngle = toView ? kToView : MathUtil::GetHorizontalAngle(PlacementOf(mhModel).mAt, mModelHome.mAt);
}

void FrontScreenViewer::UpdateTransition(float)
{
    const float dt = FrontScreenKit::Delta();
    mList.AnimUpdate(dt);
    if (!FrontScreenKit::IsDone(mList, FrontScreenKit::kSlideTime)) {
        if (mfTargetAngle == kToView)
            return;
        const BXVector3 present = PlacementOf(mhModel).mPos;
        // The shift takes a share of the distance still left, the turn a share of the angle fixed
        // on entry. With dt 0.05 the share is 0.1: a distance of 1.0 shrinks to 0.9, then 0.81,
        // while the turn adds a tenth of the angle each frame.
        ShiftModels((mModelHome.mPos - present) * (kReturnRate * dt));
        TurnModels(mfTargetAngle * kReturnRate * dt);
        return;
    }
    // The steps above only approximate the way home, so both objects are set exactly on their
    // homes at the end; otherwise small errors would add up from view to view.
    Place(mhModel, mModelHome);
    Place(mhStand, mStandHome);
    SetNextState(mfTargetAngle == kToView ? STATE_VIEWING : STATE_ACTIVE, kMainSlot);
}

void FrontScreenViewer::EnterViewing(uint32_t)
{
    mList.SetVisible(false);
    RefreshButtons();
}

void FrontScreenViewer::UpdateViewing(float)
{
    const float dt = FrontScreenKit::Delta();
    if (FrontScreenKit::IsDown(FrontScreenKit::kInputMenuBack)) {
        FrontScreenKit::PlaySound(mpMenuSounds, FrontScreenKit::kSoundBack);
        SetNextState(STATE_TRANSITION, kMainSlot);
        return;
    }
    if (FrontScreenKit::IsDown(FrontScreenKit::kInputMenuSelect))
        HandleViewingSelect();
    const float turn = FrontScreenKit::Axis(kInputTurn);
    if (turn > kViewDeadZone || turn < -kViewDeadZone)
        TurnModels(-turn * dt);
    // One reading serves both steps below: the zoom changes only z, and the raise uses only y.
    const BXVector3 present = PlacementOf(mhModel).mPos;
    const float zoom = FrontScreenKit::Axis(kInputZoom);
    if (zoom > kViewDeadZone || zoom < -kViewDeadZone) {
        // The target is clamped and the difference applied to both objects. With home z at 2.0 the
        // range is 0.5 to 3.5, so a step of 0.25 from 3.4 is cut to 3.5 and moves them by 0.1.
        const float z =
            std::clamp(present.z + zoom * dt, mModelHome.mPos.z - kZoomReach, mModelHome.mPos.z + kZoomReach);
        ShiftModels(BXVector3(0.0f, 0.0f, z - present.z));
    }
    const float raise = FrontScreenKit::Axis(kInputRaise);
    if (raise > kViewDeadZone || raise < -kViewDeadZone) {
        const float y =
            std::clamp(present.y - raise * dt, mModelHome.mPos.y - kRaiseReach, mModelHome.mPos.y + kRaiseReach);
        ShiftModels(BXVector3(0.0f, y - present.y, 0.0f));
    }
}

void FrontScreenViewer::ExitViewing(uint32_t)
{
    mList.SetVisible(true);
}

void FrontScreenViewer::UpdateOutro(float)
{
    mList.AnimUpdate(FrontScreenKit::Delta());
    if (!FrontScreenKit::IsDone(mList, FrontScreenKit::kSlideTime))
        return;
    FrontScreenKit::SendToNamed(FrontScreenKit::kExtrasName, FrontScreenKit::kMsgActivate, nullptr);
    SetNextState(kNoState, kMainSlot);
}

// Takes back what Activate, EnterIntro and EnterActive switched on. The areas are already off
// after a normal back; doing it here covers other ways into the outro.
void FrontScreenViewer::ExitOutro(uint32_t)
{
    mList.SetVisible(false);
    FrontScreenKit::DeactivateSelf();
    SetModelsActive(false);
    mCarousel.DeactivateAreas();
    DeactivateExtraArea();
    FrontScreenKit::SendToNamed(FrontScreenKit::kControlName, FrontScreenKit::kMsgShowBackdrop, nullptr);
    FrontScreenKit::SetRoomAlternate(false);
    ShowBioButton(false);
}
