/*
 * Drives the credits as a four-state machine whose cover alpha moves towards a shared target.
 * Start queues the fade in; after that the movie player's messages set the pace, the started
 * message supplying the length and handle the scroll needs and the ended message queuing the fade
 * out. Layout runs on entry to the main section, because the scroll depends on the height it
 * measures. The busy flag and input mask are taken on entering the fade in and given back on
 * entering the inactive state or on destruction.
 */
#include "Gamelogic/Common/HUD/HUDCredits.h"

#include <algorithm>
#include <cmath>

#include "BaseUtils/Debug/BUAssert.h"
#include "Engine/GameLogic/BaseArgs.h"
#include "Engine/GameLogic/GLAPI3DS.h"
#include "Engine/GameLogic/GLAPICamera.h"
#include "Engine/GameLogic/GLAPIEngine.h"
#include "Engine/GameLogic/GLAPIGameObj.h"
#include "Engine/GameLogic/GLAPIHUD.h"
#include "Engine/GameLogic/GLAPIInput.h"
#include "Engine/GameLogic/GLAPILogic.h"
#include "Engine/GameLogic/GLArgBlockArray.h"
#include "Engine/GameLogic/MsgTimeDelayTypes.h"
#include "Gamelogic/API/GLActionArgs.h"
#include "Gamelogic/Common/Base/ActionContext.h"
#include "Gamelogic/Common/Base/TriggerDebugInfo.h"
#include "Gamelogic/Common/Base/TriggerUtil.h"
#include "Gamelogic/Common/HUD/HUDButtonHelper.h"
#include "Gamelogic/Common/Manager/GameStateManager.h"
#include "Gamelogic/Common/Movie/BaseMovieSequence.h"
#include "Gamelogic/Common/Movie/MoviePlayer.h"
#include "Gamelogic/Common/Util/MovieAPIStandIn.h"
#include "Gamelogic/Main/GLInstanciate.h"
#include "Gamelogic/Main/SelfHandle.h"

BaseObject* GLInstanciateHUDCredits(const BaseArgs* args, uint32_t* first, uint32_t* second)
{
    return GLInstanciate<HUDCredits>(args, first, second);
}

namespace {

// Packs r, g, b, a bytes with red in the lowest byte.
constexpr uint32_t PackCreditsColour(const uint8_t (&c)[4])
{
    // Each byte is widened before its shift, because a byte promoted to int would push an alpha
    // above 0x7F into the sign bit. The bytes 4B, A1, FF, FF become 0xFFFFA14B.
    return uint32_t{c[0]} | uint32_t{c[1]} << 8 | uint32_t{c[2]} << 16 | uint32_t{c[3]} << 24;
}

} // namespace

HUDCredits::HUDCredits(const BaseArgs* args) : BaseLogic(STATE_COUNT, args)
{
    SetStateFn(STATE_INACTIVE, nullptr, static_cast<TransitionFn>(&HUDCredits::EnterInactive), nullptr, nullptr,
               nullptr, nullptr, BaseObjectStateEntry::kNoParent);
    SetStateFn(STATE_FADE_IN, static_cast<StepFn>(&HUDCredits::UpdateFadeIn),
               static_cast<TransitionFn>(&HUDCredits::EnterFadeIn), static_cast<TransitionFn>(&HUDCredits::ExitFadeIn),
               nullptr, nullptr, nullptr, BaseObjectStateEntry::kNoParent);
    SetStateFn(STATE_MAIN_SECTION, static_cast<StepFn>(&HUDCredits::UpdateMainSection),
               static_cast<TransitionFn>(&HUDCredits::EnterMainSection), nullptr, nullptr, nullptr, nullptr,
               BaseObjectStateEntry::kNoParent);
    SetStateFn(STATE_FADE_OUT, static_cast<StepFn>(&HUDCredits::UpdateFadeOut),
               static_cast<TransitionFn>(&HUDCredits::EnterFadeOut),
               static_cast<TransitionFn>(&HUDCredits::ExitFadeOut), nullptr, nullptr, nullptr,
               BaseObjectStateEntry::kNoParent);
    // Queues the state instead of calling EnterInactive directly, since the windows it hides are
    // not bound until Init.
    SetNextState(STATE_INACTIVE, 0);
}

HUDCredits::~HUDCredits()
{
    // Covers destruction in the middle of the credits, when EnterInactive has not yet given the
    // flag and mask back.
    ReleaseHolds();
    // Block 0 holds the templates themselves; the others are our copies.
    for (uint32_t i = 1; i < muiBlockCount; ++i) {
        maBlocks[i].mTitle.Destroy();
        maBlocks[i].mNames.Destroy();
    }
}

void HUDCredits::Init()
{
    BaseLogic::Init();
    // Runs through every package pause and at the real pace.
    GLAPIGameObj::SetPackagePausableMask(kSelf, nullptr, 0);
    GLAPIGameObj::SetScaleWithEngine(kSelf, nullptr, false);
    mRoot.Init(kRootName);
    mTextPanel.Init(kTextPanelName);
    mCover.Init(kCoverName);
    const BaseArgs* args = GetArgs();
    // Clamped to the fixed window array: 12 records give 10 blocks, and a missing argument record
    // gives none.
    muiBlockCount =
        args != nullptr
            ? std::min<uint32_t>(GLArgBlockArray<BaseArgs>::At(*args, kArgCredits).GetCount(*args), kMaxBlocks)
            : 0;
    for (uint32_t i = 0; i < muiBlockCount; ++i) {
        CreditBlock& block = maBlocks[i];
        if (i == 0) {
            block.mTitle.Init(kTitleTemplateName);
            block.mNames.Init(kNamesTemplateName);
        } else {
            block.mTitle.CreateCopyInParent(kTitleTemplateName, mTextPanel);
            block.mNames.CreateCopyInParent(kNamesTemplateName, mTextPanel);
        }
        // Must be read before the first DoLayout, which stretches this window to fit its text.
        block.mfNamesLineHeight = block.mNames.GetHeight();
        block.mNames.SetAlternateTextColor(0, PackCreditsColour(kAltColour0));
        block.mNames.SetAlternateTextColor(1, PackCreditsColour(kAltColour1));
    }
    mhMovie = kInvalidMovieHandle;
}

const HUDCredits::CreditBlock& HUDCredits::GetBlock(uint32_t index) const
{
    BU_ASSERT(index < kMaxBlocks, "credit block index out of range");
    return maBlocks[index];
}

uint32_t HUDCredits::StateAhead() const
{
    // A queued state counts as already reached, so a message arriving before the switch is judged
    // by where the screen is heading.
    const uint32_t next = GetNextState(0);
    return next != kNoState ? next : GetCurrentState(0);
}

const BaseArgs* HUDCredits::CreditRecord(uint32_t index) const
{
    const BaseArgs* args = GetArgs();
    return args != nullptr ? GLArgBlockArray<BaseArgs>::At(*args, kArgCredits).Get(*args, index) : nullptr;
}

uint32_t HUDCredits::HandleMessage(uint32_t id, void* data)
{
    switch (id) {
    case kMsgActivate:
        // The sender decides how the credits end: ExitFadeOut answers it, whereas a start through
        // HandleAction records nobody.
        mhRequester = gpAPILogic != nullptr ? gpAPILogic->GetSender() : kNoGameObjHandle;
        Start();
        return 1;
    case kMsgDeActivate:
        SetNextState(STATE_INACTIVE, 0);
        return 1;
    case kMsgMovieStarted: {
        if (data == nullptr)
            return 1;
        const auto* started = static_cast<const MoviePlayer::MovieStarted_MsgData*>(data);
        // A length that is not a positive number cannot drive the scroll.
        if (!(started->mfDuration > 0.0f) || !std::isfinite(started->mfDuration))
            return 1;
        // A non-zero length is what moves UpdateMainSection from waiting to scrolling, and it is
        // the divisor there, hence the check above.
        mfMovieDuration = started->mfDuration;
        mhMovie = started->muiHandle;
        if (gpAPILogic != nullptr)
            gpAPILogic->PostDelayedMessage(GLAPIGameObj::GetGameObj(kSelf, nullptr), nullptr, kMsgCoverLift, nullptr, 0,
                                           kCoverLiftDelayFrames, MSG_TIME_DELAY_FRAMES_ONLY, 0.0f, 0);
        return 1;
    }
    case kMsgCoverLift:
        mbFading = true;
        mfTargetAlpha = 0.0f;
        return 1;
    case kMsgMovieEnded:
        // Only the running movie's end counts: a late notice must not
        // restart a fade out or wake an inactive screen.
        if (StateAhead() != STATE_MAIN_SECTION)
            return 1;
        // Snaps the cover opaque in case the movie ended before it had fully returned, so the fade
        // out begins from 1. The target set here lasts until EnterFadeOut replaces it with 0.
        mCover.SetAlpha(1.0f, false);
        mbFading = true;
        mfTargetAlpha = 1.0f;
        mhMovie = kInvalidMovieHandle;
        SetNextState(STATE_FADE_OUT, 0);
        return 1;
    default:
        return BaseLogic::HandleMessage(id, data);
    }
}

uint32_t HUDCredits::HandleAction(const ActionContext* context)
{
    if (context != nullptr && context->mpAction != nullptr && context->mpAction->muiTypeId == kActionStart) {
        Start();
        return 1;
    }
    return BaseLogic::HandleAction(context);
}

void HUDCredits::Start()
{
    // EnterInactive switched the object off, so it has to be switched on again for the queued
    // state to run.
    GLAPIGameObj::Activate(kSelf, nullptr, GLAPIGameObj::kActivateOn);
    SetNextState(STATE_FADE_IN, 0);
}

void HUDCredits::FireList(uint32_t offset) const
{
    const BaseArgs* args = GetArgs();
    if (args == nullptr)
        return;
    TriggerUtil::SendActions(*args, GLArgBlockArray<GLActionArgs>::At(*args, offset), nullptr, TriggerDebugInfo{});
}

// Stacks titles and names downwards with mfCursor as the running Y, then derives the scroll
// distance from where it stops. Hiding the whole array first keeps blocks of an earlier, longer
// layout from showing.
void HUDCredits::DoLayout(uint32_t start, uint32_t count)
{
    for (CreditBlock& block : maBlocks) {
        block.mTitle.SetVisible(false);
        block.mNames.SetVisible(false);
    }
    mfCursor = 0.0f;
    BU_ASSERT(muiBlockCount <= kMaxBlocks, "more credit blocks than windows");
    // Only the records the data holds, and only those with a block.
    const uint32_t end = start < muiBlockCount ? start + std::min(count, muiBlockCount - start) : start;
    // The bound is built without adding start to the raw count, which could wrap. With 4 blocks,
    // start 0 and count 6 the end is 4; a start past the blocks leaves the loop empty.
    for (uint32_t i = start; i < end; ++i) {
        const BaseArgs* record = CreditRecord(i);
        if (record == nullptr)
            break;
        CreditBlock& block = maBlocks[i];
        const StringHandle title =
            gpAPIHUD != nullptr ? gpAPIHUD->FindStringFromCRC(record->ReadField<uint32_t>(kRecordTitle, 0)) : 0;
        block.mTitle.SetText(title);
        block.mTitle.SetPosY(mfCursor);
        block.mTitle.SetVisible(true);
        mfCursor += block.mTitle.GetHeight();

        const StringHandle names =
            gpAPIHUD != nullptr ? gpAPIHUD->FindStringFromCRC(record->ReadField<uint32_t>(kRecordNames, 0)) : 0;
        block.mNames.SetText(names);
        block.mNames.SetPosY(mfCursor);
        block.mNames.SetVisible(true);
        // Used as a number of lines, so the text must be set first. Three lines at a one-line
        // height of 0.05 make the window 0.15 high, and the next title starts 0.002 below it.
        const float lines =
            gpAPIHUD != nullptr ? gpAPIHUD->TextWndGetStringHeight(block.mNames.GetHandle(), nullptr) : 1.0f;
        block.mNames.SetHeight(block.mfNamesLineHeight * lines);
        mfCursor += block.mNames.GetHeight() + kBlockGap;
    }
    // Block positions are treated as fractions of the panel, so the panel's height converts them
    // to the units its own Y moves in. A cursor of 4 and a height of 0.5 give a length of 2.
    mfScrollLength = mTextPanel.GetHeight() * mfCursor;
}

void HUDCredits::UpdateOpacity()
{
    const float dt = gpAPIEngine != nullptr ? gpAPIEngine->GetDeltaTime(DELTA_CLAMPED) : 0.0f;
    const float alpha = mCover.GetAlpha();
    // Judged before the step, so the update that lands on the target still counts as fading and
    // the state changes one update later.
    mbFading = std::fabs(mfTargetAlpha - alpha) > kFadeEpsilon;
    if (!mbFading)
        return;
    // One full alpha per second, stopping on the target.
    const float next =
        alpha < mfTargetAlpha ? std::min(alpha + dt, mfTargetAlpha) : std::max(alpha - dt, mfTargetAlpha);
    mCover.SetAlpha(next, false);
}

bool HUDCredits::SkipPressed() const
{
    if (gpAPIInput == nullptr)
        return false;
    for (uint32_t input : kSkipInputs)
        if (gpAPIInput->IsInputDown(input, kInputMask))
            return true;
    return false;
}

void HUDCredits::CoverIn()
{
    mbFading = true;
    mfTargetAlpha = 1.0f;
}

void HUDCredits::ReleaseHolds()
{
    // Resetting each key after its release makes a repeated call do nothing, which the destructor
    // relies on after EnterInactive has run.
    if (muiBusyFlag != kNotHeld) {
        GameStateManager::RemoveBusyFlag(muiBusyFlag);
        muiBusyFlag = kNotHeld;
    }
    if (muiInputMaskKey != kNotHeld) {
        GameStateManager::smInputMask.RemoveMask(muiInputMaskKey);
        muiInputMaskKey = kNotHeld;
    }
}

void HUDCredits::EnterInactive(uint32_t)
{
    mhRequester = kNoGameObjHandle;
    mRoot.SetVisible(false);
    mCover.SetVisible(false);
    mTextPanel.SetVisible(false);
    ReleaseHolds();
    GLAPIGameObj::Activate(kSelf, nullptr, 0);
}

void HUDCredits::EnterFadeIn(uint32_t)
{
    // A restart during the credits comes here with the holds still taken; a second flag or mask
    // would overwrite the first key and leave it impossible to release.
    if (muiInputMaskKey == kNotHeld)
        muiInputMaskKey = GameStateManager::smInputMask.AddMask(kInputMask, kInputMaskPriority);
    if (muiBusyFlag == kNotHeld)
        muiBusyFlag = GameStateManager::AddBusyFlag(GameStateManager::BUSYFLAG_CREDITS);
    mRoot.SetVisible(true);
    mCover.SetVisible(true);
    mCover.SetAlpha(0.0f, false);
    CoverIn();
    FireList(kArgStart);
}

void HUDCredits::UpdateFadeIn(float)
{
    UpdateOpacity();
    // Waits for an opaque cover, about one second from alpha 0, so the layout and camera change
    // behind it.
    if (!mbFading)
        SetNextState(STATE_MAIN_SECTION, 0);
}

void HUDCredits::ExitFadeIn(uint32_t)
{
    HUDButtonHelper::ClearButtons(HUDBUTTONHELPERLAYER_2);
    HUDButtonHelper::AddButton(kButtonFlag, HUDBUTTONHELPERLAYER_2);
}

void HUDCredits::PlayMovie()
{
    BaseMovieSequence sequence;
    sequence.muiCount = 1;
    sequence.muiSize = BaseMovieSequence::SizeFor(sequence.muiCount);
    sequence.muiId = kMovieId;
    sequence.mhListener = GLAPIGameObj::GetGameObj(kSelf, nullptr);
    sequence.muiSoundResource = BaseMovieSequence::kNone;
    Movie& movie = sequence[0];
    movie.muiId = kMovieId;
    movie.mfTiming = kMovieTiming;
    movie.SetName(kMovieName);
    // Kept for SkipSequence, which needs the id after this local sequence is gone.
    muiSequenceId = sequence.muiId;
    MoviePlayer::PlaySequence(sequence);
}

void HUDCredits::EnterMainSection(uint32_t)
{
    mTextPanel.SetVisible(true);
    mTextPanel.SetPosY(kPanelStartY);
    DoLayout(0, kLayoutBlocks);
    if (gpAPILogic != nullptr)
        gpAPILogic->SendMessage(mhRequester, nullptr, kMsgStarted, nullptr);
    // Cleared before PlayMovie, so a started message handled during that call is not wiped out and
    // an earlier run's length cannot start the scroll.
    mfMovieDuration = 0.0f;
    PlayMovie();
    mhRenderCamera = gpAPICamera != nullptr ? gpAPICamera->GetRenderCam(0) : kNoGameObjHandle;
    if (mhRenderCamera != kNoGameObjHandle)
        GLAPIGameObj::Activate(mhRenderCamera, nullptr, 0);
    if (gpAPI3DS != nullptr)
        gpAPI3DS->SetStereoActive(false);
}

void HUDCredits::UpdateMainSection(float)
{
    // The exact compare holds because EnterMainSection stores 0 and the started message stores a
    // positive, finite length.
    if (mfMovieDuration == 0.0f) {
        // A movie the player never starts must not hold the cover, the busy
        // flag and the input mask for good: a skip ends the credits.
        if (SkipPressed()) {
            MoviePlayer::SkipSequence(muiSequenceId, true);
            SetNextState(STATE_FADE_OUT, 0);
        }
        return;
    }
    UpdateOpacity();
    if (mhMovie == kInvalidMovieHandle)
        return;
    const float time = MovieAPIStandIn::GetMovieTime(mhMovie);
    // Moves linearly from 1 to -mfScrollLength over the movie. With a length of 2 and a 60 second
    // movie, 30 seconds in gives 1 + (-2 - 1) * 30 / 60 = -0.5.
    mTextPanel.SetPosY(kPanelStartY + (-mfScrollLength - kPanelStartY) * time / mfMovieDuration);
    const bool skip = SkipPressed();
    // CoverIn raises the target to 1, so the last-second case acts once. The state does not change
    // here; the movie's ended message queues the fade out.
    if (skip || (mfMovieDuration - time < kLastSecond && mfTargetAlpha < kCoverOnThreshold)) {
        CoverIn();
        if (skip)
            MoviePlayer::SkipSequence(muiSequenceId, true);
    }
}

void HUDCredits::EnterFadeOut(uint32_t)
{
    mfTargetAlpha = 0.0f;
    mbFading = true;
    mTextPanel.SetVisible(false);
    // Uses the handle saved by EnterMainSection, so the camera switched on is the one that was
    // switched off.
    if (mhRenderCamera != kNoGameObjHandle)
        GLAPIGameObj::Activate(mhRenderCamera, nullptr, GLAPIGameObj::kActivateOn);
    if (gpAPI3DS != nullptr)
        gpAPI3DS->SetStereoActive(true);
    HUDButtonHelper::ClearButtons(HUDBUTTONHELPERLAYER_2);
}

void HUDCredits::UpdateFadeOut(float)
{
    UpdateOpacity();
    if (!mbFading)
        SetNextState(STATE_INACTIVE, 0);
}

void HUDCredits::ExitFadeOut(uint32_t)
{
    // A requester gets the finished message, and without one a separate action list fires instead.
    // The common end list follows in both cases.
    if (mhRequester == kNoGameObjHandle) {
        FireList(kArgEndWithoutRequester);
    } else {
        if (gpAPILogic != nullptr)
            gpAPILogic->SendMessage(mhRequester, nullptr, kMsgFinished, nullptr);
        mhRequester = kNoGameObjHandle;
    }
    FireList(kArgEnd);
}
