/*
 * Drives a menu screen through intro, active and outro: one or two root windows slide and fade in,
 * the derived screen handles input, then the roots go out and the next screen is told to activate.
 * A derived screen binds its roots with BindRoot first and then calls FinishPostInit, which
 * records the home positions the slides are built from. The lower root's clock times both slides.
 * The outro also waits for OutroMayEnd, through which a derived screen can hold it until the save
 * begun by RunSaveFlow has ended.
 */
#include "Gamelogic/Common/HUD/HUDSettingsScreen.h"

#include <algorithm>

#include "BaseUtils/Debug/BUAssert.h"
#include "Engine/GameLogic/BaseArgs.h"
#include "Engine/GameLogic/GLAPIEngine.h"
#include "Engine/GameLogic/GLAPIGameObj.h"
#include "Engine/GameLogic/GLAPIHUD.h"
#include "Engine/GameLogic/GLAPIInput.h"
#include "Engine/GameLogic/GLAPILogic.h"
#include "Engine/GameLogic/GLAPIResource.h"
#include "Engine/GameObj/GOGameObjMgrBC.h"
#include "Gamelogic/Common/HUD/BaseWindowComponent.h"
#include "Gamelogic/Common/HUD/HUDButtonHelper.h"
#include "Gamelogic/Common/HUD/HUDWindowManager.h"
#include "Gamelogic/Common/HUD/YesNoWindowComponent.h"
#include "Gamelogic/Common/Manager/GameManager.h"
#include "Gamelogic/Common/Manager/SaveGame/SaveDataManager.h"
#include "Gamelogic/Common/Manager/SaveGame/SaveGameManager.h"
#include "Gamelogic/Common/Manager/StreetPassControl.h"
#include "Gamelogic/Common/Util/AudioUtilStandIn.h"
#include "Gamelogic/Main/SelfHandle.h"
#include "Gamelogic/Main/Util/PropertyFile.h"

namespace {

constexpr uint32_t kNoEvent = 0xFFFFFFFFu;
constexpr float kNoDelay = 0.0f;
// Activate mode that switches the object off and keeps it registered.
constexpr unsigned int kActivateOff = 0;

StringHandle FindString(uint32_t name)
{
    return gpAPIHUD != nullptr ? gpAPIHUD->FindStringFromCRC(name) : BaseWindowComponent::kNoString;
}

} // namespace

HUDSettingsScreen::HUDSettingsScreen(const BaseArgs* args, uint32_t rootCount)
    : BaseLogic(STATE_COUNT, args), muiRootCount(rootCount)
{
    // The count bounds the loops over maRoots and maHomes, so with one root the upper slot stays
    // unbound and is skipped. The lower root must exist because the intro and outro read its time.
    BU_ASSERT(rootCount >= 1 && rootCount <= ROOT_COUNT, "a settings screen has one or two roots");
    SetStateFn(STATE_INTRO, static_cast<StepFn>(&HUDSettingsScreen::UpdateIntro),
               static_cast<TransitionFn>(&HUDSettingsScreen::OnEnterIntro), nullptr, nullptr, nullptr, nullptr,
               BaseObjectStateEntry::kNoParent);
    SetStateFn(STATE_ACTIVE, static_cast<StepFn>(&HUDSettingsScreen::OnUpdateActive),
               static_cast<TransitionFn>(&HUDSettingsScreen::OnEnterActive), nullptr, nullptr, nullptr, nullptr,
               BaseObjectStateEntry::kNoParent);
    // The outro has a leave function but no enter function: ExitOutro does the hiding once the
    // state is left.
    SetStateFn(STATE_OUTRO, static_cast<StepFn>(&HUDSettingsScreen::UpdateOutro), nullptr,
               static_cast<TransitionFn>(&HUDSettingsScreen::ExitOutro), nullptr, nullptr, nullptr,
               BaseObjectStateEntry::kNoParent);
}

const AnimatedHUD& HUDSettingsScreen::GetRoot(uint32_t root) const
{
    BU_ASSERT(root < muiRootCount, "root past the screen's roots");
    return maRoots[root];
}

void HUDSettingsScreen::BindRoot(Root_e root, uint32_t name, HUDWndHandle parent)
{
    BU_ASSERT(root < muiRootCount, "root past the screen's roots");
    AnimatedHUD& window = maRoots[root];
    window.Init(name);
    window.SetVisible(false);
    // Without a parent the window keeps its place in the layout; it has been hidden already by
    // then.
    if (parent == HUD::kNoWindow)
        return;
    HUD screen;
    screen.InitFromHandle(parent);
    window.SetParent(screen);
}

void HUDSettingsScreen::FinishPostInit()
{
    GLAPIGameObj::SetPackagePausableMask(kSelf, nullptr, kPackagePauseMask);
    mpMenuSounds = BaseWindowComponent::FindMenuSounds();
    BindWindows();
    // Homes are read after BindWindows, so a root moved there keeps its new place as home.
    // SetAnimParams needs them and must come later.
    for (uint32_t i = 0; i < muiRootCount; ++i)
        maHomes[i] = maRoots[i].GetPos();
    SetAnimParams(true, false);
}

void HUDSettingsScreen::SetAnimParams(bool fromRight, bool reverse)
{
    const ResourceHandle curve = gpAPIResource != nullptr
                                     ? gpAPIResource->FindResourceFromCRC(CM_RESOURCE_CURVE, kSlideCurveName)
                                     : kNoResourceHandle;
    const BXVector2& side = fromRight ? BXVector2::sUnitX : BXVector2::sUnitInvX;
    for (uint32_t i = 0; i < muiRootCount; ++i) {
        AnimatedHUD& root = maRoots[i];
        // The path runs between home plus the side offset and home itself. With a home of (0.2, 0)
        // and an offset of (1, 0), it starts at (1.2, 0) and ends at (0.2, 0). The reverse flag
        // keeps these end points, so the way out uses the same setup.
        root.AnimSetTranslation(maHomes[i] + side, maHomes[i], curve, curve);
        root.AnimSetAlpha(kSlideAlphaStart, kSlideAlphaEnd, curve);
        root.AnimSetTiming(kSlideTime, kNoDelay);
        root.SetFlags(reverse ? kSlideFlags | AnimatedHUD::kFlagReverse : kSlideFlags);
    }
}

void HUDSettingsScreen::AnimReset()
{
    for (uint32_t i = 0; i < muiRootCount; ++i)
        maRoots[i].AnimReset();
}

void HUDSettingsScreen::ShowRoots(bool shown)
{
    for (uint32_t i = 0; i < muiRootCount; ++i)
        maRoots[i].SetVisible(shown);
}

void HUDSettingsScreen::ActivateSelf()
{
    if (!GLAPIGameObj::IsActive(kSelf, nullptr))
        GLAPIGameObj::Activate(kSelf, nullptr, GLAPIGameObj::kActivateOn);
}

GameObjHandle HUDSettingsScreen::FindObject(uint32_t name)
{
    return GLAPIGameObj::FindGameObjFromCRC(GAMEOBJ_BASE, name);
}

uint32_t HUDSettingsScreen::Send(GameObjHandle to, uint32_t id, void* data)
{
    // A missing receiver gives 0, the same value a receiver may answer, so the result can't tell
    // whether the message was sent. SendToNamed relies on this when no object has the name.
    if (to == kNoGameObjHandle || gpAPILogic == nullptr)
        return 0;
    return gpAPILogic->SendMessage(to, nullptr, id, data);
}

void HUDSettingsScreen::ActivateButton(uint32_t name, HUD& window)
{
    SendToNamed(name, kMsgActivate, &window);
}

void HUDSettingsScreen::DeActivateButton(uint32_t name)
{
    SendToNamed(name, kMsgDeActivate, nullptr);
}

bool HUDSettingsScreen::ToggleSubtitles()
{
    const bool keptOff = PropertyFile::sGlobalFile.GetBool(GameManager::kPropertyNoSubtitles, false);
    // From on the result is off; from off it is on unless the property holds it off, in which case
    // repeated calls keep returning false.
    GameManager::smbSubtitles = !GameManager::smbSubtitles && !keptOff;
    uint8_t on = GameManager::smbSubtitles ? 1 : 0;
    SendToNamed(kSubtitleManagerName, kMsgSetSubtitles, &on);
    return GameManager::smbSubtitles;
}

bool HUDSettingsScreen::AskStreetPass(YesNoWindowComponent& dialog)
{
    // The returned choice is what AnswerStreetPass takes as createBox. The caller has to keep it
    // until the answer comes, so that the request matches the question shown.
    const bool create = !StreetPassControl::IsBoxExist();
    dialog.Initialize(true);
    dialog.mhQuestion = FindString(create ? kCreateBoxQuestion : kDeleteBoxQuestion);
    dialog.mahCaptions[dialog.muiCaptionIndex] = FindString(create ? kCreateBoxText : kDeleteBoxText);
    HUDWindowManager::AddComponent(&dialog);
    return create;
}

bool HUDSettingsScreen::AnswerStreetPass(const void* data, bool createBox)
{
    if (data == nullptr)
        return false;
    const auto* result = static_cast<const BaseWindowComponentResult*>(data);
    // Any other kind of result or any answer but yes sends no request and returns false.
    if (result->mucKind != BaseWindowComponentResult::KIND_YESNO || result->mucAnswer != YesNoWindowComponent::kYes)
        return false;
    SendToNamed(StreetPassControl::kObjectName,
                createBox ? StreetPassControl::kMsgRequestWrite : StreetPassControl::kMsgRequestDeleteBox, nullptr);
    return true;
}

void HUDSettingsScreen::ClearButtons()
{
    HUDButtonHelper::ClearButtons(HUDBUTTONHELPERLAYER_2);
}

void HUDSettingsScreen::ShowButtons(bool withSelect)
{
    // The layer is emptied first, so switching from select and back to back alone leaves no select
    // icon behind.
    ClearButtons();
    if (withSelect)
        HUDButtonHelper::AddButton(kButtonSelect, HUDBUTTONHELPERLAYER_2);
    HUDButtonHelper::AddButton(kButtonBack, HUDBUTTONHELPERLAYER_2);
}

void HUDSettingsScreen::PlaySound(uint32_t offset) const
{
    if (mpMenuSounds == nullptr)
        return;
    // kNoEvent doubles as the default for a field the record lacks, so a sound that isn't set up
    // is skipped.
    const uint32_t event = mpMenuSounds->ReadField<uint32_t>(offset, kNoEvent);
    if (event != kNoEvent)
        AudioUtilStandIn::TriggerAudioEvent(event, GLAPIGameObj::GetGameObj(kSelf, nullptr),
                                            BaseWindowComponent::kSoundPriority);
}

bool HUDSettingsScreen::RepeatWaits(float dt)
{
    // Each call takes time off, so call it once per frame. From 0.25 with steps of 0.125, the
    // first call leaves 0.125 and returns true, the second reaches 0 and returns false. The caller
    // sets the timer again after acting.
    mfRepeatTimer -= dt;
    return mfRepeatTimer > 0.0f;
}

bool HUDSettingsScreen::IsDown(uint32_t input)
{
    return gpAPIInput != nullptr && gpAPIInput->IsInputDown(input, kMenuInputContext);
}

float HUDSettingsScreen::Axis(uint32_t input)
{
    return gpAPIInput != nullptr ? gpAPIInput->GetInput(input, kMenuInputContext) : 0.0f;
}

int HUDSettingsScreen::Direction(float value)
{
    // A value exactly at the threshold counts as centred.
    if (value > kAxisThreshold)
        return 1;
    return value < -kAxisThreshold ? -1 : 0;
}

bool HUDSettingsScreen::PadStep(uint32_t rows, uint32_t columns, uint32_t& row, uint32_t& column)
{
    const int dx = Direction(Axis(kInputMenuX));
    const int dy = Direction(Axis(kInputMenuY));
    if (dx == 0 && dy == 0)
        return false;
    // The sum is done in int because row 0 with a step of -1 would wrap as unsigned. With 3 rows,
    // row 2 plus 1 gives 3 and is held at 2. Both grid sizes must be at least 1, or the clamp's
    // upper bound falls below its lower one.
    row = static_cast<uint32_t>(std::clamp(static_cast<int>(row) + dy, 0, static_cast<int>(rows) - 1));
    column = static_cast<uint32_t>(std::clamp(static_cast<int>(column) + dx, 0, static_cast<int>(columns) - 1));
    // True means a direction is held, even if the cell stayed at the edge; compare the cell to
    // learn whether it moved.
    return true;
}

float HUDSettingsScreen::Delta()
{
    return gpAPIEngine != nullptr ? gpAPIEngine->GetDeltaTime(DELTA_CLAMPED) : 0.0f;
}

void HUDSettingsScreen::RunSaveFlow()
{
    // The commit comes before the auto-save test, so changed settings are committed even when no
    // save is requested.
    SaveDataManager::CommitPersitentData();
    if (!SaveGameManager::IsAutoSave())
        return;
    SaveGameManager::TakeSaveService(SaveGameManager::smhSaveManager);
    SaveGameManager::SaveGameMgrMsgParameters request{GLAPIGameObj::GetGameObj(kSelf, nullptr), 0, 0};
    // Cleared before the request goes out: an end notice arriving during the send would otherwise
    // be overwritten and the outro would keep waiting. This class doesn't set it back, so the
    // derived screen must do so on kMsgSaveDone.
    mbSaveDone = false;
    Send(SaveGameManager::smhSaveManager, SaveGameManager::kMsgSave, &request);
}

void HUDSettingsScreen::OnEnterIntro(uint32_t)
{
    EnterIntro();
}

void HUDSettingsScreen::UpdateIntro(float)
{
    // The step passed to the state function is ignored here and in the other states; Delta
    // supplies the time instead.
    const float dt = Delta();
    for (uint32_t i = 0; i < muiRootCount; ++i)
        maRoots[i].AnimUpdate(dt);
    if (maRoots[ROOT_LOWER].GetTime() >= kSlideTime)
        SetNextState(STATE_ACTIVE, kExecutingSlot);
}

void HUDSettingsScreen::OnEnterActive(uint32_t)
{
    EnterActive();
}

void HUDSettingsScreen::EnterActive()
{
    // At zero the first RepeatWaits returns false, so input isn't delayed on entry.
    mfRepeatTimer = 0.0f;
    ShowButtons(true);
}

void HUDSettingsScreen::OnUpdateActive(float)
{
    UpdateActive(Delta());
}

void HUDSettingsScreen::UpdateOutro(float)
{
    const float dt = Delta();
    for (uint32_t i = 0; i < muiRootCount; ++i)
        maRoots[i].AnimUpdate(dt);
    // While OutroMayEnd refuses, the state stays here and asks again on the next update.
    if (maRoots[ROOT_LOWER].GetTime() < kSlideTime || !OutroMayEnd())
        return;
    // The hook runs before the next screen is activated, and the flag is cleared so that a later
    // outro doesn't repeat it.
    if (mbLeftByBack) {
        OnLeftByBack();
        mbLeftByBack = false;
    }
    // With no next screen set, Send does nothing and this screen still closes.
    Send(mhNextScreen, kMsgActivate, nullptr);
    SetNextState(kNoState, kExecutingSlot);
}

void HUDSettingsScreen::ExitOutro(uint32_t)
{
    ShowRoots(false);
    GLAPIGameObj::Activate(kSelf, nullptr, kActivateOff);
}
