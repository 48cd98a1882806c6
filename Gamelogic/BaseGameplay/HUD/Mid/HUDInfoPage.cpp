/*
 * Runs a read-only page as a small state machine: ACTIVATE lets the derived Open fill the page,
 * then the intro slide, the wait for back and the outro slide follow. PostInit has to come first,
 * since it binds the windows and records the resting positions the slides are built from. Derived
 * classes decide in OutroDone when to leave, and mhHandBack holds the object to answer. FillCounts
 * is a helper for pages that list a level's photo and collectible totals.
 */
#include "Gamelogic/BaseGameplay/HUD/Mid/HUDInfoPage.h"

#include <iterator>

#include "BaseUtils/Debug/BUAssert.h"
#include "Engine/GameLogic/BaseArgs.h"
#include "Engine/GameLogic/GLAPIGameObj.h"
#include "Engine/GameLogic/GLAPIHUD.h"
#include "Engine/GameLogic/GLAPIInput.h"
#include "Engine/GameLogic/GLAPILogic.h"
#include "Engine/GameLogic/GLAPIResource.h"
#include "Engine/GameLogic/GLParamBlock.h"
#include "Gamelogic/BaseGameplay/Manager/PhotoChallengeManager.h"
#include "Gamelogic/Common/HUD/HUDButtonHelper.h"
#include "Gamelogic/Common/Manager/GameManager.h"
#include "Gamelogic/Common/Manager/SaveGame/SaveDataManager.h"
#include "Gamelogic/Common/Util/AudioUtilStandIn.h"
#include "Gamelogic/Main/SelfHandle.h"

namespace {

constexpr uint32_t kInfoCurrentSlot = BaseObject::kExecutingSlot;
constexpr uint32_t kInfoNoState = BaseObject::kFirstSpecialState;
constexpr uint32_t kInfoFirstBlock = 0;
constexpr uint32_t kInfoNoPhotos = 0xEAAF2F4Eu;
constexpr uint32_t kInfoCountFormat = 0xA3F58F0Du;
// Collectible types in the order of their text windows.
constexpr uint32_t kInfoCollectibleTypes[] = {0, 3, 2, 1};
const BXVector2 kInfoSlideOffset(1.0f, 0.0f);

} // namespace

// stateCount sizes the state table: STATE_WAIT (3) covers the three states set here, while a page
// with its own WAIT state passes STATE_COUNT (4) and registers that state itself.
HUDInfoPage::HUDInfoPage(const BaseArgs* args, uint32_t stateCount, uint32_t root, uint32_t lower,
                         bool rootToLowerScreen)
    : BaseLogic(stateCount, args), muiRootName(root), muiLowerName(lower), mbRootToLowerScreen(rootToLowerScreen)
{
    using Self_t = HUDInfoPage;
    constexpr uint32_t top = BaseObjectStateEntry::kNoParent;
    SetStateFn(STATE_INTRO, static_cast<StepFn>(&Self_t::UpdateIntro), static_cast<TransitionFn>(&Self_t::EnterIntro),
               nullptr, nullptr, nullptr, nullptr, top);
    SetStateFn(STATE_ACTIVE, static_cast<StepFn>(&Self_t::UpdateActive),
               static_cast<TransitionFn>(&Self_t::EnterActive), nullptr, nullptr, nullptr, nullptr, top);
    SetStateFn(STATE_OUTRO, static_cast<StepFn>(&Self_t::UpdateOutro), nullptr,
               static_cast<TransitionFn>(&Self_t::ExitOutro), nullptr, nullptr, nullptr, top);
}

StringHandle HUDInfoPage::FindString(uint32_t name)
{
    return gpAPIHUD != nullptr ? gpAPIHUD->FindStringFromCRC(name) : kNoName;
}

// Returns 0 without sending when there is no target or no logic API, so a page opened without a
// known sender can still close.
uint32_t HUDInfoPage::Send(GameObjHandle to, uint32_t id, void* data) const
{
    if (to == kNoGameObjHandle || gpAPILogic == nullptr)
        return 0;
    return gpAPILogic->SendMessage(to, nullptr, id, data);
}

void HUDInfoPage::ActivateSelf() const
{
    if (!GLAPIGameObj::IsActive(kSelf, nullptr))
        GLAPIGameObj::Activate(kSelf, nullptr, GLAPIGameObj::kActivateOn);
}

void HUDInfoPage::PostInit()
{
    GLAPIGameObj::SetPackagePausableMask(kSelf, nullptr, PausableMask());
    mRoot.Init(muiRootName);
    mRoot.SetVisible(false);
    if (muiLowerName != kNoName) {
        mLower.Init(muiLowerName);
        mLower.SetVisible(false);
    }
    // At most one window moves under the lower screen's root: the root window if the page asks for
    // it, otherwise the lower one, provided the page has one.
    HUD& moved = mbRootToLowerScreen ? mRoot : mLower;
    if (gpAPIHUD != nullptr && moved.IsValid())
        gpAPIHUD->WndSetParent(moved.GetHandle(), kLowerRoot);
    if (gpAPIResource != nullptr) {
        const ResourceHandle block = gpAPIResource->FindResourceFromCRC(CM_RESOURCE_PARAM_BLOCK, kSoundBlockName);
        const GLParamBlock* params =
            block != kNoResourceHandle ? gpAPIResource->GetParamBlock(block, kInfoFirstBlock) : nullptr;
        const BaseArgs* data = params != nullptr ? params->mpData : nullptr;
        // Kept only if the type id matches, because UpdateActive reads a field at a fixed offset
        // in it. Otherwise mpSounds stays null and closing is silent.
        mpSounds = data != nullptr && data->muiTypeId == kSoundBlockType ? data : nullptr;
    }
    // Read before SetSlide, which places the windows relative to these positions; a later read
    // could catch a window in mid-slide.
    mvRootStart = mRoot.GetPos();
    mvLowerStart = mLower.GetPos();
    SetSlide(false);
    if (ActivatesAtSetUp())
        ActivateSelf();
}

// Both windows slide from the right, alpha from below zero, played
// backwards on the way out.
void HUDInfoPage::SetSlide(bool out)
{
    const ResourceHandle curve = gpAPIResource != nullptr
                                     ? gpAPIResource->FindResourceFromCRC(CM_RESOURCE_CURVE, kSlideCurveName)
                                     : kNoResourceHandle;
    const struct {
        AnimatedHUD& window;
        BXVector2 start;
    } windows[] = {{mRoot, mvRootStart}, {mLower, mvLowerStart}};
    for (const auto& it : windows) {
        if (!it.window.IsValid())
            continue;
        it.window.SetFlags(0);
        // A window resting at (0.2, 0.1) starts at (1.2, 0.1). With a linear curve, alpha would
        // pass zero after 0.25 / 1.25 of the slide, a fifth of it or 0.1 s, so the window would
        // stay unseen until then.
        it.window.AnimSetTranslation(it.start + kInfoSlideOffset, it.start, curve, curve);
        it.window.AnimSetAlpha(kSlideStartAlpha, kSlideEndAlpha, curve);
        it.window.AnimSetTiming(kSlideTime, 0.0f);
        // The direction is only a flag, so both slides share the same end points. AnimReset
        // follows to restart the clock with the new settings.
        it.window.SetFlags(it.window.GetFlags() | AnimatedHUD::kFlagToChildren |
                           (out ? static_cast<uint32_t>(AnimatedHUD::kFlagReverse) : 0u));
        it.window.AnimReset();
    }
}

uint32_t HUDInfoPage::HandleMessage(uint32_t id, void* data)
{
    if (id != kMsgActivate)
        return BaseLogic::HandleMessage(id, data);
    // Open runs before the state, opener and slide are touched, so a refusal leaves them as they
    // were; the message still counts as handled.
    if (!Open(data))
        return 1;
    SetNextState(STATE_INTRO, kInfoCurrentSlot);
    mhOpener = gpAPILogic != nullptr ? gpAPILogic->GetSender() : kNoGameObjHandle;
    SetSlide(false);
    return 1;
}

void HUDInfoPage::EnterIntro(uint32_t)
{
    mRoot.SetVisible(true);
    if (mLower.IsValid())
        mLower.SetVisible(true);
}

// Only the root's clock ends the slide. The lower window gets the same kSlideTime in SetSlide, so
// the two finish together.
void HUDInfoPage::UpdateIntro(float dt)
{
    mRoot.AnimUpdate(dt);
    mLower.AnimUpdate(dt);
    if (mRoot.GetTime() >= mRoot.GetDuration())
        SetNextState(STATE_ACTIVE, kInfoCurrentSlot);
}

void HUDInfoPage::EnterActive(uint32_t)
{
    // Cleared first so that the back prompt stands alone on this layer.
    HUDButtonHelper::ClearButtons(HUDBUTTONHELPERLAYER_2);
    HUDButtonHelper::AddButton(kButtonBack, HUDBUTTONHELPERLAYER_2);
}

void HUDInfoPage::UpdateActive(float)
{
    if (gpAPIInput == nullptr || !gpAPIInput->IsInputDown(kInputBack, kMenuInputLayer))
        return;
    const uint32_t sound = mpSounds != nullptr ? mpSounds->ReadField<uint32_t>(kSoundClose, kNoName) : kNoName;
    if (sound != kNoName)
        AudioUtilStandIn::TriggerAudioEvent(sound, GLAPIGameObj::GetGameObj(kSelf, nullptr), kSoundKey);
    // Rewinds the slide before the state changes. The intro left the root's time at its duration,
    // so without this the outro would be over on its first step.
    SetSlide(true);
    // The target is fixed at closing time: an ACTIVATE arriving during the outro overwrites
    // mhOpener but does not redirect the answer.
    mhHandBack = mhOpener;
    HUDButtonHelper::ClearButtons(HUDBUTTONHELPERLAYER_2);
    SetNextState(STATE_OUTRO, kInfoCurrentSlot);
}

// OutroDone is called on each step past the end until the state changes, so an override can hold
// the page here by not leaving yet.
void HUDInfoPage::UpdateOutro(float dt)
{
    mRoot.AnimUpdate(dt);
    mLower.AnimUpdate(dt);
    if (mRoot.GetTime() >= mRoot.GetDuration())
        OutroDone();
}

void HUDInfoPage::ExitOutro(uint32_t)
{
    mRoot.SetVisible(false);
    if (mLower.IsValid())
        mLower.SetVisible(false);
}

void HUDInfoPage::FillCounts(uint32_t level, HUD& photos, HUD* const collectibles[])
{
    // The zero counts double as the fallback: without a manager, or without an answer, muiCount
    // stays 0 and the no-photos text appears.
    PhotoChallengeManager::LevelCount_MsgData count{level, 0, 0};
    if (gpAPILogic != nullptr && PhotoChallengeManager::smhPhotoChallengeManager != kNoGameObjHandle)
        gpAPILogic->SendMessage(PhotoChallengeManager::smhPhotoChallengeManager, nullptr,
                                PhotoChallengeManager::kMsgLevelCount, &count);
    if (count.muiCount == 0)
        photos.SetText(FindString(kInfoNoPhotos));
    else
        photos.SetText(FindString(kInfoCountFormat), count.muiCompleted, count.muiCount);
    for (uint32_t i = 0; i < std::size(kInfoCollectibleTypes); ++i) {
        BU_ASSERT(collectibles[i] != nullptr, "collectible count without its window");
        // The window index is not the type: collectibles[1] shows type 3 and collectibles[3] shows
        // type 1.
        const uint32_t type = kInfoCollectibleTypes[i];
        const uint32_t total = GameManager::GetDungeonCollectibleTotalCount(level, type);
        if (total == 0)
            collectibles[i]->ClearText();
        else
            collectibles[i]->SetText(FindString(kInfoCountFormat),
                                     SaveDataManager::GetCollectiblePickedUpCount(level, type), total);
    }
}

void HUDInfoPage::LeaveToNoState()
{
    SetNextState(kInfoNoState, kInfoCurrentSlot);
}
