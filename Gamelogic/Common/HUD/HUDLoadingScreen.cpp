/*
 * Shows the loading screen, holds the game paused behind it and takes it down in two stages.
 * Activate takes a pause flag, a HUD flag and an input mask and queues STATE_LOADING, whose entry
 * picks the level name, picture and tips from a parameter block resource. A deactivate message
 * leads either to the press-start prompt or straight to Deactivate, which drops the two flags and
 * lets the level go on. FinalDeactivate later drops the input mask, hides the backdrop and unloads
 * the pictures. The mode set by earlier messages or actions selects the variant and is reset in
 * that last stage.
 */
#include "Gamelogic/Common/HUD/HUDLoadingScreen.h"

#include <cstring>

#include "Engine/GameLogic/BaseArgs.h"
#include "Engine/GameLogic/GLAPI3DS.h"
#include "Engine/GameLogic/GLAPIEngine.h"
#include "Engine/GameLogic/GLAPIGameObj.h"
#include "Engine/GameLogic/GLAPIHUD.h"
#include "Engine/GameLogic/GLAPIInput.h"
#include "Engine/GameLogic/GLAPILogic.h"
#include "Engine/GameLogic/GLAPIResource.h"
#include "Engine/GameLogic/GLArgBlockArray.h"
#include "Engine/GameLogic/GLParamBlock.h"
#include "Engine/GameLogic/MsgTimeDelayTypes.h"
#include "Engine/GameObj/GOGameObjMgrBC.h"
#include "Engine/Hud/HUDWindowBC.h"
#include "Gamelogic/API/GLActionArgs.h"
#include "Gamelogic/Common/Base/ActionContext.h"
#include "Gamelogic/Common/Base/TriggerDebugInfo.h"
#include "Gamelogic/Common/Base/TriggerUtil.h"
#include "Gamelogic/Common/HUD/HUDButtonHelper.h"
#include "Gamelogic/Common/HUD/HUDManager.h"
#include "Gamelogic/Common/HUD/MenuKit.h"
#include "Gamelogic/Common/HUD/WidescreenStandIn.h"
#include "Gamelogic/Common/Manager/GameManager.h"
#include "Gamelogic/Common/Manager/GameStateManager.h"
#include "Gamelogic/Common/Util/LevelUtil.h"
#include "Gamelogic/Main/GLInstanciate.h"
#include "Gamelogic/Main/Math/MathUtil.h"
#include "Gamelogic/Main/SelfHandle.h"

namespace {

// Paused with the package pause.
constexpr unsigned int kPackagePauseMask = 2;
constexpr uint32_t kAllStates = 0xFFFFFFFFu;
constexpr float kNoAutoHide = 0.0f;
// Marks a string that was not found; SetTip and FillProgressionInfo test for it before replacing
// text.
constexpr StringHandle kNoString = 0xFFFFFFFFu;
// Two pi, one turn in radians, so the spinner's loop ends at the angle where it began.
constexpr float kFullTurn = 6.2831855f;
// Spinner: a looping rotation.
constexpr uint32_t kSpinnerFlags = AnimatedHUD::kFlagLoop | AnimatedHUD::kFlagRotation;
// Pins the combined bits, so a change to AnimatedHUD's flag values stops the build here.
static_assert(kSpinnerFlags == 0x220);
// Picture and panel fades: colour track, alpha only.
constexpr uint32_t kFadeFlags = AnimatedHUD::kFlagColor | AnimatedHUD::kFlagAlphaOnly | AnimatedHUD::kFlagToChildren;
// The 200 is decimal: 128 + 64 + 8, or 0xC8.
static_assert(kFadeFlags == 200);
// The button entry asked for while the panel fades in.
constexpr uint32_t kPanelButtonFlag = 2;
// Record fields of the three blocks.
constexpr size_t kBlockArray = 12;
constexpr size_t kTipString = 12;
constexpr size_t kTipMinCheckpoint = 16;
constexpr size_t kLevelGameLevel = 12;
constexpr size_t kLevelName = 16;
constexpr size_t kLevelTexture = 24;
constexpr size_t kPictureTexture = 12;
constexpr size_t kPictureLevels = 16;
// Action arguments follow the record head.
constexpr size_t kActionArg0 = BaseArgs::kHeaderSize;
constexpr size_t kActionArg1 = kActionArg0 + sizeof(uint32_t);
// Fallback for a field a record lacks. It also steers the choices below: a tip without a minimum
// checkpoint reads as 0xFFFFFFFF and so stays above any ordinary checkpoint index.
constexpr uint32_t kNoField = 0xFFFFFFFFu;

using RecordArray = GLArgBlockArray<BaseArgs>;
using LevelArray = GLArgBlockArray<uint32_t>;

// The array at offset 12 of a block; null when it is missing or empty, so
// an empty array counts as a missing block.
const RecordArray* Records(const BaseArgs* block)
{
    // The range check has to pass before the cast below, because GetCount reads the array header
    // from those bytes.
    if (block == nullptr || !block->Covers(kBlockArray, sizeof(RecordArray)))
        return nullptr;
    const auto* array = reinterpret_cast<const RecordArray*>(reinterpret_cast<const uint8_t*>(block) + kBlockArray);
    return array->GetCount(*block) != 0 ? array : nullptr;
}

// Whether a pictures record's level list holds the level.
bool ListsLevel(const BaseArgs& block, const BaseArgs& record, uint32_t level)
{
    if (!record.Covers(kPictureLevels, sizeof(LevelArray)))
        return false;
    const auto* levels =
        reinterpret_cast<const LevelArray*>(reinterpret_cast<const uint8_t*>(&record) + kPictureLevels);
    // The offset counts from the array header itself, not from the record or the block. With an
    // offset of 8, entry 2 lies 8 + 2 * 4 = 16 bytes past the header.
    const uint8_t* first = reinterpret_cast<const uint8_t*>(levels) + levels->muiOffset;
    for (uint32_t i = 0; i < levels->muiCount; ++i) {
        const uint8_t* at = first + size_t{i} * sizeof(uint32_t);
        // Entries are checked one at a time against the whole block, since the list may lie
        // outside the record. The first one out of range ends the search as not found.
        if (!block.Contains(at, sizeof(uint32_t)))
            return false;
        uint32_t value;
        // Copied out rather than read through a pointer, so the entry needs no particular
        // alignment.
        std::memcpy(&value, at, sizeof(value));
        if (value == level)
            return true;
    }
    return false;
}

ResourceHandle FindTexture(uint32_t name)
{
    return gpAPIResource != nullptr ? gpAPIResource->FindResourceFromCRC(CM_RESOURCE_TEXTURE, name) : kNoResourceHandle;
}

StringHandle FindString(uint32_t name)
{
    return gpAPIHUD != nullptr ? gpAPIHUD->FindStringFromCRC(name) : kNoString;
}

bool DataLoaded(ResourceHandle resource)
{
    // Without a resource API nothing counts as loaded, so a picture is not bound on this answer.
    return gpAPIResource != nullptr && gpAPIResource->IsDiscardableDataLoaded(resource);
}

void LoadData(ResourceHandle resource)
{
    if (gpAPIResource != nullptr && resource != kNoResourceHandle)
        gpAPIResource->LoadDiscardableData(resource);
}

void UnloadData(ResourceHandle resource)
{
    // Accepting the empty handle lets callers release a picture without first asking whether one
    // was chosen.
    if (gpAPIResource != nullptr && resource != kNoResourceHandle)
        gpAPIResource->UnloadDiscardableData(resource);
}

void SetBlockingLoad(bool on)
{
    if (gpAPIEngine != nullptr)
        gpAPIEngine->SetIsInBlockingLoadingScreen(on);
}

void SetStereo(bool on)
{
    if (gpAPI3DS != nullptr)
        gpAPI3DS->SetStereoActive(on);
}

uint32_t Send(GameObjHandle to, uint32_t id, void* data)
{
    // Answers 0 when there is no logic API, the same as a message nobody handled.
    return gpAPILogic != nullptr ? gpAPILogic->SendMessage(to, nullptr, id, data) : 0;
}

void SetLineHeightScale(const HUD& window, float scale)
{
    // The scale goes to the window's text style, not to its text, so it outlasts the tip;
    // FinalDeactivate puts the normal scale back.
    if (gpAPIHUD != nullptr)
        gpAPIHUD->TextStyleSetLineHeightScale(gpAPIHUD->TextWndGetStyle(window.GetHandle()), scale);
}

} // namespace

BaseObject* GLInstanciateHUDLoadingScreen(const BaseArgs* args, uint32_t* first, uint32_t* second)
{
    return GLInstanciate<HUDLoadingScreen>(args, first, second);
}

HUDLoadingScreen::HUDLoadingScreen(const BaseArgs* args) : BaseLogic(STATE_COUNT, args)
{
    // STATE_ENABLED is the parent of the loading and press-start states and carries a step of its
    // own. STATE_IDLE gets no callbacks here, so the work of leaving the screen sits in
    // ExitEnabledPressStart and FinalDeactivate.
    SetStateFn(STATE_ENABLED, static_cast<StepFn>(&HUDLoadingScreen::PreUpdateEnabled), nullptr, nullptr, nullptr,
               nullptr, nullptr, BaseObjectStateEntry::kNoParent);
    SetStateFn(STATE_LOADING, static_cast<StepFn>(&HUDLoadingScreen::UpdateEnabledLoading),
               static_cast<TransitionFn>(&HUDLoadingScreen::EnterEnabledLoading), nullptr, nullptr, nullptr, nullptr,
               STATE_ENABLED);
    SetStateFn(STATE_PRESS_START, static_cast<StepFn>(&HUDLoadingScreen::UpdateEnabledPressStart),
               static_cast<TransitionFn>(&HUDLoadingScreen::EnterEnabledPressStart),
               static_cast<TransitionFn>(&HUDLoadingScreen::ExitEnabledPressStart), nullptr, nullptr, nullptr,
               STATE_ENABLED);
}

HUDLoadingScreen::~HUDLoadingScreen()
{
    UnloadData(mhPicture);
    // Takes the entry added by Init out of the manager, which would otherwise keep the handle of a
    // destroyed object.
    HUDManager::RemoveHUD(kHUDEntry);
}

void HUDLoadingScreen::Init()
{
    BaseLogic::Init();
    mBackdrop.Init(kBackdropName);
    mLoadingText.Init(kLoadingTextName);
    mPressStartText.Init(kPressStartTextName);
    mSpinner.Init(kSpinnerName);
    mLowerBackdrop.Init(kLowerBackdropName);
    if (gpAPIHUD != nullptr) {
        // These four windows are moved under the lower root; the main backdrop keeps its own
        // parent.
        for (const HUD* lower : {static_cast<const HUD*>(&mLoadingText), static_cast<const HUD*>(&mPressStartText),
                                 static_cast<const HUD*>(&mSpinner), static_cast<const HUD*>(&mLowerBackdrop)})
            gpAPIHUD->WndSetParent(lower->GetHandle(), HUDWindowBC::kLowerRoot);
    }
    mhPartner = GLAPIGameObj::FindGameObjFromCRC(GAMEOBJ_BASE, kPartnerName);
    mhLoadingString = FindString(kLoadingStringName);
    mhPressStartString = FindString(kPressStartStringName);
    GLAPIGameObj::SetPackagePausableMask(kSelf, nullptr, kPackagePauseMask);
    // The windows start hidden and stay so until Activate shows them.
    mBackdrop.SetVisible(false);
    mLowerBackdrop.SetVisible(false);
    mLoadingText.SetVisible(false);
    mPressStartText.SetVisible(false);
    mSpinner.SetVisible(false);
    const GameObjHandle self = GLAPIGameObj::GetGameObj(kSelf, nullptr);
    // Publishes this object's handle, so other code can reach the loading screen without looking
    // it up by name.
    GameStateManager::smuiLoadingScreenId = self;
    HUDManager::AddHUD(kHUDEntry, self, kAllStates, kNoAutoHide);
}

void HUDLoadingScreen::PostInit()
{
    mhData = gpAPIResource != nullptr ? gpAPIResource->FindResourceFromCRC(CM_RESOURCE_PARAM_BLOCK, kDataName)
                                      : kNoResourceHandle;
    // No picture is held yet, so an unload before the first choice does nothing.
    mhPicture = kNoResourceHandle;
    mPanel.Init(kPanelName);
    mTipText.Init(kTipTextName);
    mLevelArt.Init(kLevelArtName);
    mPanelFrame.Init(kPanelFrameName);
    mPictureWindow.Init(kPictureName);
    mLevelName.Init(kLevelNameName);
    mPanel.SetVisible(false);
    mLevelArt.SetVisible(false);
}

uint32_t HUDLoadingScreen::StateAhead() const
{
    // A queued state counts as the present one. Right after Activate the object may still be in
    // its old state, yet IsLoading already answers true and a second activate message is ignored.
    const uint32_t next = GetNextState(0);
    return next != kNoState ? next : GetCurrentState(0);
}

bool HUDLoadingScreen::IsLoading() const
{
    const uint32_t state = StateAhead();
    return state == STATE_LOADING || state == STATE_PRESS_START;
}

uint32_t HUDLoadingScreen::HandleMessage(uint32_t id, void* data)
{
    switch (id) {
    case kMsgReloadActivate:
        // Restarts even while loading, unlike the two activate messages below. The kNotHeld checks
        // in Activate keep the restart from taking the holds twice.
        Activate();
        return 1;
    case kMsgActivate:
    case kMsgActivateB:
        if (!IsLoading())
            Activate();
        return 1;
    case kMsgDeActivate:
        if (!IsLoading())
            return 1;
        // A missing payload means the same as a non-zero byte: wait for the player at the
        // press-start prompt. A zero byte closes at once.
        if (data == nullptr || *static_cast<const uint8_t*>(data) != 0) {
            SetNextState(STATE_PRESS_START, 0);
            return 1;
        }
        // The first stage runs now and the second kFinalDelayFrames later, so the backdrop and
        // input mask remain for those frames while the level is released.
        Deactivate();
        if (gpAPILogic != nullptr)
            gpAPILogic->PostDelayedMessage(GLAPIGameObj::GetGameObj(kSelf, nullptr), nullptr, kMsgFinalDeactivate,
                                           nullptr, 0, kFinalDelayFrames, MSG_TIME_DELAY_FRAMES_ONLY, 0.0f, 0);
        return 1;
    case kMsgFinalDeactivate:
        FinalDeactivate();
        return 1;
    case kMsgIsLoading:
        // The answer is written through the sender's pointer; the return value just says the
        // message was handled.
        if (data != nullptr)
            *static_cast<bool*>(data) = IsLoading();
        return 1;
    case kMsgStartupMode:
        mbStartupMode = true;
        return 1;
    case kMsgNoWait:
        mucMode = MODE_NO_WAIT;
        return 1;
    case kMsgFixedPicture:
        // Released before mhPicture is overwritten, as the old data could not be reached through
        // it afterwards.
        UnloadData(mhPicture);
        mhPicture = FindTexture(kFixedPictureTexture);
        if (DataLoaded(mhPicture)) {
            mPictureWindow.SetTexture(mhPicture);
            mbPictureLoaded = true;
        }
        LoadData(mhPicture);
        mucMode = MODE_FIXED_PICTURE;
        return 1;
    default:
        return BaseLogic::HandleMessage(id, data);
    }
}

uint32_t HUDLoadingScreen::HandleAction(const ActionContext* context)
{
    if (context == nullptr || context->mpAction == nullptr)
        return 0;
    const BaseArgs* action = context->mpAction;
    switch (action->muiTypeId) {
    case kActionBackdropTexture: {
        // The first argument names the widescreen texture and the second the other one. If the
        // chosen one is not found, the backdrop and the mode stay as they were, though the action
        // still counts as handled.
        const size_t pick = WidescreenStandIn::IsWidescreen(0) ? kActionArg0 : kActionArg1;
        const ResourceHandle texture = FindTexture(action->ReadField<uint32_t>(pick, kNoField));
        if (texture != kNoResourceHandle) {
            LoadData(texture);
            mBackdrop.SetTexture(texture);
            mhBackdropTexture = texture;
            mucMode = MODE_ACTION_TEXTURE;
        }
        return 1;
    }
    case kActionIgnored:
        return 1;
    default:
        return BaseLogic::HandleAction(context);
    }
}

void HUDLoadingScreen::FireList(uint32_t offset) const
{
    using ActionList = GLArgBlockArray<GLActionArgs>;
    const BaseArgs* args = GetArgs();
    // The range check lets an argument record too short to hold this list pass without firing
    // anything.
    if (args == nullptr || !args->Covers(offset, sizeof(ActionList)))
        return;
    const auto* list = reinterpret_cast<const ActionList*>(reinterpret_cast<const uint8_t*>(args) + offset);
    TriggerUtil::SendActions(*args, *list, nullptr, TriggerDebugInfo{});
}

void HUDLoadingScreen::TellSubtitles(bool loading) const
{
    // The payload is a local byte, so it has to go by Send, which finishes inside this call, and
    // not by a posted message that would outlive it.
    uint8_t payload = loading ? 1 : 0;
    Send(GLAPIGameObj::FindGameObjFromCRC(GAMEOBJ_BASE, kSubtitleManagerName), kMsgSubtitleLoading, &payload);
}

void HUDLoadingScreen::Activate()
{
    FireList(kArgActivateList);
    // Each hold is taken once and its key kept for the release. Without the check a reload would
    // overwrite the key and the first flag would stay raised.
    if (muiPauseFlag == kNotHeld)
        muiPauseFlag = GameStateManager::AddPauseFlag(GameStateManager::PAUSEFLAG_LOADINGSCREEN);
    if (muiHUDFlag == kNotHeld)
        muiHUDFlag = GameStateManager::AddHUDManagerFlag(kHUDManagerFlagKind);
    if (muiInputMaskKey == kNotHeld)
        muiInputMaskKey = GameStateManager::smInputMask.AddMask(kInputMask, kInputMaskPriority);
    mBackdrop.SetVisible(true);
    mLoadingText.SetVisible(true);
    mSpinner.SetVisible(true);
    mLowerBackdrop.SetVisible(true);
    if (mucMode == MODE_LEVEL)
        mPanel.SetVisible(true);
    TellSubtitles(true);
    SetStereo(false);
    SetNextState(STATE_LOADING, 0);
}

void HUDLoadingScreen::EnterEnabledLoading(uint32_t)
{
    // Shared with the press-start state, so both reset it on entry.
    mfTimer = 0.0f;
    mLoadingText.SetText(mhLoadingString);
    SetBlockingLoad(true);
    mfTipRepeat = 0.0f;
    if (mucMode == MODE_LEVEL) {
        // Runs before the picture branches below, which may replace the picture it chose or test
        // whether that picture is already loaded.
        FillProgressionInfo();
        mPanel.SetVisible(false);
        FillTipsList();
        HUDButtonHelper::ClearButtons(HUDBUTTONHELPERLAYER_1);
    }
    // One full turn per kSpinnerPeriod, repeated by the loop flag. The animation is reset last,
    // once its range, timing and flags are set.
    mSpinner.AnimSetRotation(0.0f, kFullTurn, kNoResourceHandle);
    mSpinner.AnimSetTiming(kSpinnerPeriod, 0.0f);
    mSpinner.SetFlags(kSpinnerFlags);
    mSpinner.AnimReset();
    mLevelArt.SetVisible(true);
    mPictureWindow.ClearTexture();
    // Three cases follow: the startup picture, a fixed picture for two checkpoint levels unless
    // the current level has its own, and otherwise the picture chosen from the data, which fades
    // in.
    if (mbStartupMode) {
        mhPicture = FindTexture(kStartupPictureTexture);
        mPictureWindow.SetTexture(mhPicture);
        mbPictureLoaded = true;
        mPictureWindow.SetVisible(true);
    } else if (LevelUtil::FindGameLevelFromSection(GameManager::smuiCurrentLevelSection) != kLevelOwnPicture &&
               (LevelUtil::FindGameLevelFromSection(GameManager::smuiCheckpointLevelSection) == kFixedPictureLevelA ||
                LevelUtil::FindGameLevelFromSection(GameManager::smuiCheckpointLevelSection) == kFixedPictureLevelB)) {
        // Drops the picture FillProgressionInfo may just have started loading, before its handle
        // is replaced.
        UnloadData(mhPicture);
        mhPicture = FindTexture(kFixedPictureTexture);
        mPictureWindow.SetTexture(mhPicture);
        mPictureWindow.SetVisible(true);
        LoadData(mhPicture);
        // Tells UpdateEnabledLoading to leave the fades alone, as this branch shows the picture
        // directly and sets up no animation.
        mbFixedPicture = true;
    } else {
        const ResourceHandle curve = gpAPIResource != nullptr
                                         ? gpAPIResource->FindResourceFromCRC(CM_RESOURCE_CURVE, kFadeCurve)
                                         : kNoResourceHandle;
        // The picture and the panel frame get the same fade from alpha 0 to 1, but they are
        // advanced separately: the picture waits for its data and the frame does not.
        for (AnimatedHUD* fade : {&mPictureWindow, &mPanelFrame}) {
            fade->AnimSetAlpha(0.0f, 1.0f, curve);
            fade->AnimSetTiming(kFadeTime, 0.0f);
            fade->SetFlags(kFadeFlags);
            fade->SetVisible(true);
            fade->AnimReset();
        }
        mLevelArt.SetTexture(FindTexture(kLevelArtTexture));
        // False while the data is still on its way, which holds the picture at the start of its
        // fade. In MODE_LEVEL UpdatePicture sets it when the data arrives.
        mbPictureLoaded = mhPicture != kNoResourceHandle && DataLoaded(mhPicture);
        mbFixedPicture = false;
    }
    mbPanelFadedIn = false;
}

const BaseArgs* HUDLoadingScreen::Block(uint32_t name) const
{
    // PostInit leaves mhData empty when the resource is not found. Callers then get null and keep
    // what they have.
    if (gpAPIResource == nullptr || mhData == kNoResourceHandle)
        return nullptr;
    const uint32_t index = gpAPIResource->FindParamBlockIndexFromCRC(mhData, name);
    const GLParamBlock* block = gpAPIResource->GetParamBlock(mhData, index);
    return block != nullptr ? block->GetData() : nullptr;
}

void HUDLoadingScreen::FillProgressionInfo()
{
    const uint32_t current = LevelUtil::FindGameLevelFromSection(GameManager::smuiCurrentLevelSection);
    // The checkpoint's level normally decides what is shown; the level with its own picture is the
    // exception and is matched by the current section.
    const uint32_t key = current == kLevelOwnPicture
                             ? current
                             : LevelUtil::FindGameLevelFromSection(GameManager::smuiCheckpointLevelSection);
    const BaseArgs* levels = Block(kLevelsBlock);
    const RecordArray* levelRecords = Records(levels);
    if (levelRecords == nullptr)
        return;
    const BaseArgs* first = levelRecords->Get(*levels, 0);
    // Starts from the first record as the default, so a level missing from the table still gets a
    // name and a picture. Records guarantees at least one entry.
    const BaseArgs* record = first;
    for (uint32_t i = 0; i < levelRecords->GetCount(*levels); ++i) {
        const BaseArgs* candidate = levelRecords->Get(*levels, i);
        if (candidate->ReadField<uint32_t>(kLevelGameLevel, kNoField) == key) {
            record = candidate;
            break;
        }
    }
    StringHandle name = FindString(record->ReadField<uint32_t>(kLevelName, kNoField));
    if (name == kNoString)
        name = FindString(first->ReadField<uint32_t>(kLevelName, kNoField));
    mLevelName.SetText(name);

    ResourceHandle picture = kNoResourceHandle;
    const BaseArgs* pictures = Block(kPicturesBlock);
    if (const RecordArray* pictureRecords = Records(pictures)) {
        // Stops at the first record that lists the level and whose texture is found; a match with
        // a missing texture lets the search go on.
        for (uint32_t i = 0; i < pictureRecords->GetCount(*pictures) && picture == kNoResourceHandle; ++i) {
            const BaseArgs* candidate = pictureRecords->Get(*pictures, i);
            if (ListsLevel(*pictures, *candidate, key))
                picture = FindTexture(candidate->ReadField<uint32_t>(kPictureTexture, kNoField));
        }
    }
    // Falls back in steps: the level record's own texture, then the first record's. If neither is
    // found, mhPicture keeps its earlier value.
    if (picture == kNoResourceHandle)
        picture = FindTexture(record->ReadField<uint32_t>(kLevelTexture, kNoField));
    if (picture == kNoResourceHandle)
        picture = FindTexture(first->ReadField<uint32_t>(kLevelTexture, kNoField));
    if (picture == kNoResourceHandle)
        return;
    mhPicture = picture;
    LoadData(mhPicture);
    // Makes UpdatePicture bind the new texture once its data is loaded.
    mbPictureShown = false;
}

void HUDLoadingScreen::SetTip(uint32_t index)
{
    // The index must be below muiTipCount. It is stored even when the tip's string is missing, so
    // scrolling moves past that tip while the old text stays up.
    muiCurrentTip = index;
    if (mahTips[index] != kNoString)
        mTipText.SetText(mahTips[index]);
    SetLineHeightScale(mTipText, kTipLineHeightScale);
}

void HUDLoadingScreen::FillTipsList()
{
    const BaseArgs* tips = Block(kTipsBlock);
    const RecordArray* records = Records(tips);
    if (records == nullptr)
        return;
    // Reached only when tip records exist; otherwise the previous list is left as it was.
    muiTipCount = 0;
    muiCurrentTip = 0;
    muiFirstTip = 0;
    for (uint32_t i = 0; i < records->GetCount(*tips) && muiTipCount < kMaxTips; ++i) {
        const BaseArgs* record = records->Get(*tips, i);
        // A tip qualifies once the checkpoint index has reached its minimum. At index 5, a tip
        // with minimum 3 is taken and one with 7 is not. The loop's kMaxTips limit keeps the write
        // inside the array.
        if (record->ReadField<uint32_t>(kTipMinCheckpoint, kNoField) <= GameManager::smuiCheckpointIndex)
            mahTips[muiTipCount++] = FindString(record->ReadField<uint32_t>(kTipString, kNoField));
    }
    // An empty list would make the modulo below divide by zero.
    if (muiTipCount == 0)
        return;
    SetTip(MathUtil::smRandGen.Rand() % muiTipCount);
}

void HUDLoadingScreen::HandleCommentScrolling(float dt)
{
    // While the repeat delay runs the stick is not read, so holding it steps one tip per
    // kTipRepeat instead of one per frame.
    if (mfTipRepeat > 0.0f) {
        mfTipRepeat -= dt;
        return;
    }
    if (gpAPIInput == nullptr || muiTipCount == 0)
        return;
    const float vertical = gpAPIInput->GetInput(MenuKit::kInputMenuY, kInputMask);
    const float horizontal = gpAPIInput->GetInput(MenuKit::kInputMenuX, kInputMask);
    const bool useVertical = vertical >= kStickThreshold || vertical <= -kStickThreshold;
    const bool useHorizontal = horizontal >= kStickThreshold || horizontal <= -kStickThreshold;
    if (!useVertical && !useHorizontal)
        return;
    // Vertical wins when both axes pass the threshold. The sign alone gives the direction, and how
    // far the stick is pushed does not matter.
    const float value = useVertical ? vertical : horizontal;
    uint32_t tip = muiCurrentTip;
    // Both directions wrap. With 4 tips and a first tip of 0, going back from 0 gives 3, and going
    // forward from 3 gives 0.
    if (value < 0.0f)
        tip = tip == muiFirstTip ? muiTipCount - 1 : tip - 1;
    else
        tip = tip + 1 >= muiTipCount ? muiFirstTip : tip + 1;
    SetTip(tip);
    mfTipRepeat = kTipRepeat;
}

void HUDLoadingScreen::UpdatePicture()
{
    // Binds the texture once, on the first update that finds its data loaded. The shown flag keeps
    // later updates from binding it again.
    if (mhPicture != kNoResourceHandle && !mbPictureShown && DataLoaded(mhPicture)) {
        mPictureWindow.SetTexture(mhPicture);
        mbPictureShown = true;
        mbPictureLoaded = true;
    }
    // Tips can be scrolled whether or not the picture has arrived.
    if (muiTipCount != 0)
        HandleCommentScrolling(gpAPIEngine != nullptr ? gpAPIEngine->GetDeltaTime(DELTA_CLAMPED) : 0.0f);
}

void HUDLoadingScreen::UpdateEnabledLoading(float dt)
{
    mfTimer += dt;
    if (!mbFixedPicture && !mbStartupMode) {
        // Advancing the fade before the data is in would use it up on an empty window.
        if (mbPictureLoaded)
            mPictureWindow.AnimUpdate(dt);
        // The button is requested on each update of the panel's fade, including the one that
        // completes it, and no longer after that.
        if (mucMode == MODE_LEVEL && !mbPanelFadedIn) {
            mPanelFrame.AnimUpdate(dt);
            if (mPanelFrame.GetTime() >= kFadeTime)
                mbPanelFadedIn = true;
            HUDButtonHelper::AddButton(kPanelButtonFlag, HUDBUTTONHELPERLAYER_1);
        }
    }
    mSpinner.AnimUpdate(dt);
    if (mucMode == MODE_LEVEL)
        UpdatePicture();
}

void HUDLoadingScreen::EnterEnabledPressStart(uint32_t)
{
    mfTimer = 0.0f;
    mbBlinkShown = true;
    mLoadingText.SetVisible(false);
    mSpinner.SetVisible(false);
    mPressStartText.SetText(mhPressStartString);
    // In MODE_NO_WAIT the prompt stays hidden and the partner is not activated, as the first step
    // of this state moves on to idle.
    if (mucMode != MODE_NO_WAIT) {
        mPressStartText.SetVisible(true);
        Send(mhPartner, kMsgActivate, nullptr);
    }
    SetBlockingLoad(false);
}

void HUDLoadingScreen::UpdateEnabledPressStart(float dt)
{
    mfTimer += dt;
    // Swaps the prompt between shown and hidden once per kBlinkPeriod. The timer restarts from 0,
    // so time past the period is dropped.
    if (mfTimer >= kBlinkPeriod) {
        mfTimer = 0.0f;
        mbBlinkShown = !mbBlinkShown;
        mPressStartText.SetVisible(mbBlinkShown);
    }
    if (mucMode == MODE_LEVEL)
        UpdatePicture();
    const bool start = gpAPIInput != nullptr && gpAPIInput->IsInputDown(MenuKit::kInputMenuStart, kInputMask);
    if (start || mucMode == MODE_NO_WAIT)
        SetNextState(STATE_IDLE, 0);
}

void HUDLoadingScreen::ExitEnabledPressStart(uint32_t next)
{
    // A reload from the prompt leaves for STATE_LOADING instead. Deactivating then would drop the
    // pause and HUD flags that the reload still needs.
    if (next == STATE_IDLE)
        Deactivate();
}

// First stage of closing: lets the game run again while the backdrop, picture and input mask stay
// until FinalDeactivate.
void HUDLoadingScreen::Deactivate()
{
    FireList(kArgDeactivateList);
    if (muiPauseFlag != kNotHeld)
        GameStateManager::RemovePauseFlag(muiPauseFlag);
    muiPauseFlag = kNotHeld;
    if (muiHUDFlag != kNotHeld)
        GameStateManager::RemoveHUDManagerFlag(muiHUDFlag);
    muiHUDFlag = kNotHeld;
    // Repeated from EnterEnabledPressStart, because closing straight from the loading state does
    // not pass through the prompt.
    SetBlockingLoad(false);
    mLoadingText.SetVisible(false);
    mPressStartText.SetVisible(false);
    mSpinner.SetVisible(false);
    Send(mhPartner, kMsgDeActivate, nullptr);
    TellSubtitles(false);
    const GameObjHandle control = GameManager::smhSectionLevelControl;
    // The level control may have been killed while the level loaded, so the handle is checked
    // first. The message is posted, not sent, and so is not handled inside this call.
    if (control != kNoGameObjHandle && !GLAPIGameObj::IsKilled(control, nullptr) && gpAPILogic != nullptr)
        gpAPILogic->PostMessage(control, nullptr, kMsgLevelControlGo, nullptr, 0, ENGINE_STATE_CURRENT_PHASE);
}

void HUDLoadingScreen::UnloadPicture()
{
    UnloadData(mhPicture);
    // Clearing the handle makes a later unload, such as the destructor's, do nothing.
    mhPicture = kNoResourceHandle;
    mbPictureShown = false;
}

// Second stage of closing. The mode and startup flag are read on the way down, so they have to be
// reset last.
void HUDLoadingScreen::FinalDeactivate()
{
    if (muiInputMaskKey != kNotHeld)
        GameStateManager::smInputMask.RemoveMask(muiInputMaskKey);
    muiInputMaskKey = kNotHeld;
    mBackdrop.SetVisible(false);
    mLowerBackdrop.SetVisible(false);
    if (mucMode == MODE_ACTION_TEXTURE) {
        // The backdrop lets go of the texture before its data is unloaded, so the window is not
        // left drawing from released data.
        mBackdrop.ClearTexture();
        UnloadData(mhBackdropTexture);
        mhBackdropTexture = kNoResourceHandle;
    }
    mLoadingText.SetVisible(false);
    mPressStartText.SetVisible(false);
    mSpinner.SetVisible(false);
    // After a startup load stereo is left off; the test has to come before the flag is cleared
    // below.
    if (!mbStartupMode)
        SetStereo(true);
    mPanel.SetVisible(false);
    mLevelArt.SetVisible(false);
    mPanelFrame.SetVisible(false);
    HUDButtonHelper::ClearButtons(HUDBUTTONHELPERLAYER_1);
    UnloadPicture();
    SetLineHeightScale(mTipText, kNormalLineHeightScale);
    // Back to the defaults, so a special mode applies to one showing of the screen and must be
    // requested again for the next.
    mucMode = MODE_LEVEL;
    mbFixedPicture = false;
    mbStartupMode = false;
    SetNextState(STATE_IDLE, 0);
}
