/*
 * Runs the shared course of a mini game as a state machine. A begin message reaches
 * PrepareMiniGame, which starts the fade-in; the instructions follow, and BeginMiniGame hands over
 * to the derived kind. The kind later requests STATE_SUCCESS or STATE_FADEOUT, and EndMiniGame
 * reports the result to mhStarter. The pause flag is held from fade-in to the end, the input mask
 * from BeginMiniGame to the fade-out, each through a key that is kNoKey when nothing is held.
 */
#include "Gamelogic/BaseGameplay/Objects/MiniGame.h"

#include <algorithm>
#include <cstring>

#include "BaseUtils/Debug/BUAssert.h"
#include "BaseUtils/Math/BURect.h"
#include "Engine/GameLogic/BaseArgs.h"
#include "Engine/GameLogic/GLAPIGameObj.h"
#include "Engine/GameLogic/GLAPIInput.h"
#include "Engine/GameLogic/GLAPILogic.h"
#include "Engine/GameLogic/GLAPIResource.h"
#include "Engine/GameLogic/GLArgArray.h"
#include "Engine/GameLogic/GLArgBlockArray.h"
#include "Engine/GameLogic/GLParamBlock.h"
#include "Engine/GameObj/GOGameObjMgrBC.h"
#include "Engine/GameObj/GameObjectTypes.h"
#include "Gamelogic/Common/Base/TriggerDebugInfo.h"
#include "Gamelogic/Common/Base/TriggerUtil.h"
#include "Gamelogic/Common/HUD/HUDButtonHelper.h"
#include "Gamelogic/Common/HUD/SubtitleManager.h"
#include "Gamelogic/Common/Manager/GameManager.h"
#include "Gamelogic/Common/Manager/GameStateManager.h"
#include "Gamelogic/Main/SelfHandle.h"

namespace {

constexpr uint32_t kCurrentSlot = BaseObject::kExecutingSlot;
constexpr uint32_t kLeaveState = BaseObject::kFirstSpecialState;
constexpr unsigned int kActivateOff = 0;
constexpr bool kWithChildren = true;
constexpr bool kItselfOnly = false;
constexpr float kOpaque = 1.0f;
constexpr float kTransparent = 0.0f;
constexpr float kNoDelay = 0.0f;
constexpr uint32_t kNoName = 0xFFFFFFFFu;
// Timers of the mini games run in game time.
constexpr bool kTimerUnscaled = false;

// Wraps a root window handle in a HUD object, because SetParent is given a HUD and not a bare
// handle.
HUD ScreenRoot(HUDWndHandle root)
{
    HUD window;
    window.InitFromHandle(root);
    return window;
}

} // namespace

// Registers the frame's four states and leaves STATE_ACTIVE to the derived constructor, so
// stateCount must be at least STATE_COUNT. STATE_INSTRUCTIONS needs no enter function, since
// EnterFadeIn already sets the instruction window up.
MiniGame::MiniGame(uint32_t stateCount, const BaseArgs* args) : BaseLogic(stateCount, args)
{
    SetStateFn(STATE_FADEIN, static_cast<StepFn>(&MiniGame::UpdateFadeIn),
               static_cast<TransitionFn>(&MiniGame::EnterFadeIn), nullptr, nullptr, nullptr, nullptr,
               BaseObjectStateEntry::kNoParent);
    SetStateFn(STATE_INSTRUCTIONS, static_cast<StepFn>(&MiniGame::UpdateInstructions), nullptr, nullptr, nullptr,
               nullptr, nullptr, BaseObjectStateEntry::kNoParent);
    SetStateFn(STATE_SUCCESS, static_cast<StepFn>(&MiniGame::UpdateSuccess),
               static_cast<TransitionFn>(&MiniGame::EnterSuccess), nullptr, nullptr, nullptr, nullptr,
               BaseObjectStateEntry::kNoParent);
    SetStateFn(STATE_FADEOUT, static_cast<StepFn>(&MiniGame::UpdateFadeOut),
               static_cast<TransitionFn>(&MiniGame::EnterFadeOut), nullptr, nullptr, nullptr, nullptr,
               BaseObjectStateEntry::kNoParent);
}

// A mini game destroyed while it runs gives back what it holds, so the game
// does not stay paused or limited to the menu inputs.
MiniGame::~MiniGame()
{
    mBackdrop.Destroy();
    RemovePauseFlag();
    RemoveInputMask();
}

// Creates just the backdrop. The derived Init has to fill mRoot, and mUpperWindow and
// mSuccessWindow where the kind has them, before the fade-in uses them.
void MiniGame::Init()
{
    GLAPIGameObj::SetPackagePausableMask(kSelf, nullptr, kPackagePausableMask);
    BaseLogic::Init();
    mBackdrop.Create(kBackdropPriority);
    mBackdrop.SetColor(BXVector4(0.0f, 0.0f, 0.0f, kBackdropAlpha), kItselfOnly);
    mBackdrop.SetSizeAndPos(BURect(0.0f, 0.0f, 1.0f, 1.0f));
    mBackdrop.SetFlag(kBackdropFlags);
}

// Runs apart from Init so that a success window found by the derived Init is already there to be
// moved under the lower root.
void MiniGame::PostInit()
{
    if (mSuccessWindow.IsValid())
        mSuccessWindow.SetParent(ScreenRoot(kLowerRoot));
}

// A missing receiver or logic API gives 0 instead of a call, so callers can pass on the result of
// a lookup, or an unset starter, without testing it first.
uint32_t MiniGame::Send(GameObjHandle to, uint32_t id, void* data) const
{
    if (to == kNoGameObjHandle || gpAPILogic == nullptr)
        return 0;
    return gpAPILogic->SendMessage(to, nullptr, id, data);
}

const BaseArgs* MiniGame::FindParamBlock(uint32_t name, uint32_t index)
{
    if (gpAPIResource == nullptr)
        return nullptr;
    const ResourceHandle resource = gpAPIResource->FindResourceFromCRC(CM_RESOURCE_PARAM_BLOCK, name);
    if (resource == kNoResourceHandle)
        return nullptr;
    const GLParamBlock* block = gpAPIResource->GetParamBlock(resource, index);
    return block != nullptr ? block->mpData : nullptr;
}

HUDWndHandle MiniGame::InstructionHUDOf(const BaseArgs* block)
{
    const uint32_t name = block != nullptr ? block->ReadField<uint32_t>(kBlockInstructionWindow, kNoName) : kNoName;
    return gpAPIHUD != nullptr ? gpAPIHUD->FindHUDWndFromCRC(name) : HUD::kNoWindow;
}

StringHandle MiniGame::InstructionTextOf(const BaseArgs* block)
{
    const uint32_t name = block != nullptr ? block->ReadField<uint32_t>(kBlockInstructionText, kNoName) : kNoName;
    return gpAPIHUD != nullptr ? gpAPIHUD->FindStringFromCRC(name) : kNoName;
}

float MiniGame::InstructionDisplayTimeOf(const BaseArgs* block)
{
    return block != nullptr ? block->ReadField<float>(kBlockInstructionDisplay, 0.0f) : 0.0f;
}

float MiniGame::InstructionFadeoutTimeOf(const BaseArgs* block)
{
    return block != nullptr ? block->ReadField<float>(kBlockInstructionFadeOut, 0.0f) : 0.0f;
}

void MiniGame::FireActions(uint32_t offset) const
{
    const BaseArgs* args = GetArgs();
    // The offset counts bytes from the start of the arguments. The list header must lie wholly
    // inside them before it is reinterpreted below; a shorter record fires nothing.
    if (args == nullptr || !args->Covers(offset, sizeof(GLArgBlockArray<GLActionArgs>)))
        return;
    const auto* list =
        reinterpret_cast<const GLArgBlockArray<GLActionArgs>*>(reinterpret_cast<const uint8_t*>(args) + offset);
    TriggerUtil::SendActions(*args, *list, nullptr, TriggerDebugInfo{});
}

void MiniGame::SendToEach(const BaseArgs* block, uint32_t offset, uint32_t id) const
{
    if (block == nullptr)
        return;
    const GLArgArray<uint32_t>& names = GLArgArray<uint32_t>::At(*block, offset);
    const unsigned count = names.GetCount(*block);
    for (unsigned i = 0; i < count; ++i)
        Send(GLAPIGameObj::FindGameObjFromCRC(GAMEOBJ_BASE, names.Get(i)), id, nullptr);
}

bool MiniGame::IsMenuBackDown()
{
    return gpAPIInput != nullptr && gpAPIInput->IsInputDown(kInputMenuBack, kAnyInputMask);
}

// The user value comes back with kMsgTimer, which is how a kind tells its timers apart.
uint32_t MiniGame::StartTimer(uint32_t userValue, float seconds) const
{
    return GLAPIGameObj::TimerSingleShot(kSelf, nullptr, userValue, seconds, kTimerUnscaled);
}

void MiniGame::SetSubtitlesVisible(bool visible) const
{
    uint8_t payload = visible ? 1 : 0;
    Send(GLAPIGameObj::FindGameObjFromCRC(GAMEOBJ_BASE, kSubtitleManagerName), SubtitleManager::kMsgSetVisible,
         &payload);
}

uint32_t MiniGame::HandleMessage(uint32_t id, void* data)
{
    switch (id) {
    case kMsgBeginMiniGame: {
        // A start while the game runs would take the pause flag a second
        // time and lose the first; the running game answers its own starter.
        if (IsRunning())
            return 1;
        // A handle in the message takes precedence over the sender, so one object can start the
        // game on behalf of another.
        GameObjHandle starter = gpAPILogic != nullptr ? gpAPILogic->GetSender() : kNoGameObjHandle;
        if (data != nullptr)
            std::memcpy(&starter, data, sizeof(starter));
        if (mbWon) {
            // The result goes to whoever asked this time.
            mhStarter = starter;
            Send(mhStarter, kMsgWon, nullptr);
            return 1;
        }
        // Null makes PrepareMiniGame take the sender itself. An override must still reach the base
        // version or request a state, or the assertion below fails.
        PrepareMiniGame(data != nullptr ? &starter : nullptr);
        BU_ASSERT(IsRunning(), "prepared mini game has no state to run");
        return 1;
    }
    case kMsgInput: {
        if (data == nullptr)
            return 1;
        uint32_t code;
        std::memcpy(&code, data, sizeof(code));
        HandleInput(code);
        return 1;
    }
    default:
        return BaseLogic::HandleMessage(id, data);
    }
}

void MiniGame::PrepareMiniGame(GameObjHandle* starter)
{
    if (starter != nullptr)
        mhStarter = *starter;
    else
        mhStarter = gpAPILogic != nullptr ? gpAPILogic->GetSender() : kNoGameObjHandle;
    // Undoes the deactivation done by EndMiniGame, so the same object can be played again after a
    // loss.
    GLAPIGameObj::Activate(kSelf, nullptr, GLAPIGameObj::kActivateOn);
    SetNextState(STATE_FADEIN, kCurrentSlot);
}

void MiniGame::HandleInput(unsigned int) {}

void MiniGame::EnterFadeIn(uint32_t)
{
    // Alpha goes to zero before the windows become visible, so they do not flash up at full
    // strength before the fade.
    mBackdrop.SetAlpha(kTransparent, kItselfOnly);
    mBackdrop.SetVisible(true);
    mRoot.SetAlpha(kTransparent, kWithChildren);
    mRoot.SetVisible(true);
    // A key still held would be overwritten by the next line, and its flag could then no longer be
    // removed.
    RemovePauseFlag();
    muiPauseFlagKey = GameStateManager::AddPauseFlag(GameStateManager::PAUSEFLAG_MINIGAME);
    mInstructions.InitFromHandle(GetInstructionHUD());
    mInstructions.SetParent(mRoot);
    mInstructions.SetVisible(true);
    mInstructions.SetText(GetInstructionText());
    // The display time is the delay and the fade-out time the length of this animation. With 3 s
    // of display and 1 s of fade-out, the text stays opaque for 3 s and is gone after 4 s.
    mInstructions.AnimSetAlpha(kOpaque, kTransparent, kNoResourceHandle);
    mInstructions.AnimSetTiming(GetInstructionFadeoutTime(), GetInstructionDisplayTime());
    mInstructions.AnimReset();
    if (mUpperWindow.IsValid()) {
        mUpperWindow.SetAlpha(kTransparent, kItselfOnly);
        mUpperWindow.SetVisible(true);
    }
}

void MiniGame::UpdateFadeIn(float dt)
{
    // The root window's own alpha holds the progress, so there is no separate timer. At kFadeRate
    // 2.0 the fade takes half a second; after 0.25 s alpha is 0.5 and the backdrop stands at 0.4 *
    // 0.5 = 0.2.
    const float alpha = std::min(mRoot.GetAlpha() + kFadeRate * dt, kOpaque);
    if (alpha < kOpaque) {
        if (mUpperWindow.IsValid()) {
            mUpperWindow.SetParent(ScreenRoot(HUD::kUpperRoot));
            mUpperWindow.SetAlpha(alpha, kWithChildren);
        }
        mRoot.SetAlpha(alpha, kWithChildren);
        mBackdrop.SetAlpha(kBackdropAlpha * alpha, kItselfOnly);
        return;
    }
    if (mUpperWindow.IsValid())
        mUpperWindow.SetAlpha(kOpaque, kWithChildren);
    mRoot.SetAlpha(kOpaque, kWithChildren);
    mBackdrop.SetAlpha(kBackdropAlpha, kItselfOnly);
    SetNextState(STATE_INSTRUCTIONS, kCurrentSlot);
}

// The instructions stay for the display time, then fade out; the play
// begins when they are gone.
void MiniGame::UpdateInstructions(float dt)
{
    mInstructions.AnimUpdate(dt);
    if (mInstructions.GetTime() < GetInstructionFadeoutTime())
        return;
    // The base version does not change the state, so the kind's override has to request its play
    // state. Otherwise this branch would run again on the next update.
    BeginMiniGame();
    mInstructions.SetVisible(false);
}

void MiniGame::BeginMiniGame()
{
    // Releases a mask from an earlier call before its key is overwritten.
    RemoveInputMask();
    muiInputMaskKey = GameStateManager::smInputMask.AddMask(kInputMask, kInputMaskPriority);
    // Clearing first keeps a repeated call from stacking a second button on the layer.
    HUDButtonHelper::ClearButtons(HUDBUTTONHELPERLAYER_2);
    HUDButtonHelper::AddButton(kButtonIcon, HUDBUTTONHELPERLAYER_2);
    SetSubtitlesVisible(false);
}

void MiniGame::EnterSuccess(uint32_t)
{
    if (mSuccessWindow.IsValid()) {
        const ResourceHandle curve = gpAPIResource != nullptr
                                         ? gpAPIResource->FindResourceFromCRC(CM_RESOURCE_CURVE, kSuccessCurveName)
                                         : kNoResourceHandle;
        // The current position is the end point of the slide, so it is read before the animation
        // is set. A panel at x 0.25 starts at 0.25 + 1.0 = 1.25 and keeps its y.
        const BXVector2 home = mSuccessWindow.GetPos();
        const BXVector2 start(home.x + kSuccessSlideOffset, home.y);
        mSuccessWindow.AnimSetTiming(kSuccessSlideTime, kNoDelay);
        mSuccessWindow.AnimSetTranslation(start, home, curve, curve);
        // The start alpha lies below zero, which holds the panel invisible for the first part of
        // the slide. On a straight course from -0.25 to 1 it would reach zero after a fifth of the
        // time, 0.15 s of 0.75 s.
        mSuccessWindow.AnimSetAlpha(kSuccessStartAlpha, kOpaque, curve);
        mSuccessWindow.SetFlags(kSuccessAnimFlags);
        mSuccessWindow.SetVisible(true);
        mSuccessWindow.AnimReset();
    }
    // The timer is set with or without a panel, so the state lasts equally long for kinds that
    // have none.
    mfSuccessTimer = GetSuccessActiveTime();
    HUDButtonHelper::ClearButtons(HUDBUTTONHELPERLAYER_2);
}

void MiniGame::UpdateSuccess(float dt)
{
    mfSuccessTimer -= dt;
    if (mSuccessWindow.IsValid())
        mSuccessWindow.AnimUpdate(dt);
    // A kind that returns 0 for its active time leaves on the first update. With
    // kSuccessActiveTime, the 0.75 s slide leaves the panel at rest for another 1.25 s.
    if (mfSuccessTimer <= 0.0f)
        SetNextState(STATE_FADEOUT, kCurrentSlot);
}

void MiniGame::EnterFadeOut(uint32_t)
{
    // Success and quitting both pass through this state, so the mask is dropped here for both,
    // ahead of the assertion in EndMiniGame.
    RemoveInputMask();
    HUDButtonHelper::ClearButtons(HUDBUTTONHELPERLAYER_2);
    mRoot.SetAlpha(kOpaque, kItselfOnly);
    mBackdrop.SetAlpha(kBackdropAlpha, kItselfOnly);
    mSuccessWindow.SetVisible(false);
    mUpperWindow.SetAlpha(kTransparent, kWithChildren);
    mRoot.SetAlpha(kTransparent, kWithChildren);
    mUpperWindow.SetAlpha(kOpaque, kItselfOnly);
}

void MiniGame::UpdateFadeOut(float dt)
{
    const float alpha = std::max(mRoot.GetAlpha() - kFadeRate * dt, kTransparent);
    if (alpha > kTransparent) {
        mUpperWindow.SetAlpha(alpha, kWithChildren);
        mRoot.SetAlpha(alpha, kWithChildren);
        mBackdrop.SetAlpha(kBackdropAlpha * alpha, kItselfOnly);
        mSuccessWindow.SetAlpha(alpha, kItselfOnly);
        return;
    }
    mUpperWindow.SetAlpha(kTransparent, kWithChildren);
    mRoot.SetAlpha(kTransparent, kWithChildren);
    mBackdrop.SetAlpha(kTransparent, kItselfOnly);
    mSuccessWindow.SetAlpha(kTransparent, kItselfOnly);
    // The kind must have settled mbSucceeded by now, as it alone decides between kMsgWon and
    // kMsgLost.
    EndMiniGame(mbSucceeded);
}

void MiniGame::EndMiniGame(bool won)
{
    // RemoveInputMask is private, so a derived kind releases the mask by going through
    // STATE_FADEOUT and not by calling EndMiniGame straight from play.
    BU_ASSERT(muiInputMaskKey == kNoKey, "mini game ends holding its input mask");
    SetNextState(kLeaveState, kCurrentSlot);
    GLAPIGameObj::Activate(kSelf, nullptr, kActivateOff);
    Send(mhStarter, won ? kMsgWon : kMsgLost, nullptr);
    mRoot.SetVisible(false);
    mBackdrop.SetVisible(false);
    mUpperWindow.SetVisible(false);
    RemovePauseFlag();
    // A win is remembered and answers later starts at once. A loss leaves this false, so the next
    // start plays the game again.
    mbWon = won;
    // BeginMiniGame hides the subtitles regardless of the setting; they return only if the setting
    // has them on.
    if (GameManager::smbSubtitles)
        SetSubtitlesVisible(true);
}

// Does nothing without a key and clears the key after use, so BeginMiniGame, EnterFadeOut and the
// destructor can each call it without removing a mask twice.
void MiniGame::RemoveInputMask()
{
    if (muiInputMaskKey == kNoKey)
        return;
    GameStateManager::smInputMask.RemoveMask(muiInputMaskKey);
    muiInputMaskKey = kNoKey;
}

// Follows the same key rule as RemoveInputMask, which lets the destructor run after a normal end
// without removing the flag again.
void MiniGame::RemovePauseFlag()
{
    if (muiPauseFlagKey == kNoKey)
        return;
    GameStateManager::RemovePauseFlag(muiPauseFlagKey);
    muiPauseFlagKey = kNoKey;
}
