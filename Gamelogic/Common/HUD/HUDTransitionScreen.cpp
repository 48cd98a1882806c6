/*
 * Covers the screen with a coloured fade on behalf of queued transitions, which run side by side,
 * each with its own in, hold and out time. Requests arrive by message and are copied into the
 * queue; UpdateImp ages them, tells requesters when the screen is covered and when a transition
 * has ended, and starts the disappearance once none needs cover. The base element runs the fade
 * itself and asks GetFadeTime for its length, which depends on the queue and on the state being
 * entered. A busy flag is held from Appear until EndDisappear.
 */
#include "Gamelogic/Common/HUD/HUDTransitionScreen.h"

#include <limits>

#include "BaseUtils/Debug/BUAssert.h"
#include "BaseUtils/Math/BUVector4.h"
#include "Engine/GameLogic/BaseArgs.h"
#include "Engine/GameLogic/GLAPIGameObj.h"
#include "Engine/GameLogic/GLAPIHUD.h"
#include "Engine/GameLogic/GLAPILogic.h"
#include "Engine/GameLogic/GLAPIResource.h"
#include "Engine/GameLogic/GLArgBlockArray.h"
#include "Engine/GameLogic/GLParamBlock.h"
#include "Engine/GameObj/GOGameObjMgrBC.h"
#include "Gamelogic/API/GLActionArgs.h"
#include "Gamelogic/Common/Base/TriggerDebugInfo.h"
#include "Gamelogic/Common/Base/TriggerUtil.h"
#include "Gamelogic/Common/HUD/HUDManager.h"
#include "Gamelogic/Common/Manager/GameStateManager.h"
#include "Gamelogic/Main/GLInstanciate.h"
#include "Gamelogic/Main/SelfHandle.h"

namespace {

// Until the first transition is queued the fade never ends.
constexpr float kUnsetFadeTime = std::numeric_limits<float>::max();
// Paused with the package pause.
constexpr unsigned int kPackagePauseMask = 2;
// The one word the covered and ended notices carry.
constexpr uint32_t kNoticeValue = 1;

// Words of a transition's parameter block; a block must hold all of them.
constexpr size_t kBlockRed = 12;
constexpr size_t kBlockGreen = 16;
constexpr size_t kBlockBlue = 20;
constexpr size_t kBlockAlpha = 24;
constexpr size_t kBlockInTime = 28;
constexpr size_t kBlockOutTime = 32;
constexpr size_t kBlockHoldTime = 36;
// The hold time is the last word read, so a block needs at least 36 + 4 = 40 bytes.
constexpr size_t kBlockMinSize = kBlockHoldTime + sizeof(float);

float TotalTime(const HUDTransitionScreenData& transition)
{
    return transition.mfInTime + transition.mfHoldTime + transition.mfOutTime;
}

} // namespace

BaseObject* GLInstanciateHUDTransitionScreen(const BaseArgs* args, uint32_t* first, uint32_t* second)
{
    return GLInstanciate<HUDTransitionScreen>(args, first, second);
}

void HUDTransitionScreen::Init()
{
    SetBaseWindow(HUD(kWindowName).GetHandle());
    BaseHUDElement::Init();
    SetTransitions(TRANSITION_FADE, TRANSITION_FADE);
    mfFadeTime = kUnsetFadeTime;
    mfSavedTimer = 0.0f;
    muiCount = 0;
    gpAPIGameObj->SetPackagePausableMask(kSelf, nullptr, kPackagePauseMask);
    // Request sends to the object of this same entry, so requests depend on this registration.
    HUDManager::AddHUD(HUDManager::kEntryTransitionScreen, kSelf, HUDManager::kAllStates, 0.0f);
    if (gpAPIHUD != nullptr)
        gpAPIHUD->WndRemoveFlags(mHud.GetHandle(), HUD::kFlagVisible);
}

// Fills in times and colour only; priority, requester and event resource remain the caller's to
// set. On failure the record is left untouched.
bool HUDTransitionScreen::ReadParamBlock(uint32_t blockCRC, HUDTransitionScreenData& transition)
{
    if (gpAPIResource == nullptr)
        return false;
    const ResourceHandle resource = gpAPIResource->FindResourceFromCRC(CM_RESOURCE_PARAM_BLOCK, blockCRC);
    if (resource == kNoResourceHandle)
        return false;
    const GLParamBlock* block = gpAPIResource->GetParamBlock(resource, 0);
    const BaseArgs* data = block != nullptr ? block->GetData() : nullptr;
    // A block too short for the words read is refused.
    if (data == nullptr || !data->Covers(0, kBlockMinSize))
        return false;
    transition.mfInTime = data->ReadField<float>(kBlockInTime, 0.0f);
    transition.mfHoldTime = data->ReadField<float>(kBlockHoldTime, 0.0f);
    transition.mfOutTime = data->ReadField<float>(kBlockOutTime, 0.0f);
    transition.mfRed = data->ReadField<float>(kBlockRed, 0.0f);
    transition.mfGreen = data->ReadField<float>(kBlockGreen, 0.0f);
    transition.mfBlue = data->ReadField<float>(kBlockBlue, 0.0f);
    transition.mfAlpha = data->ReadField<float>(kBlockAlpha, 0.0f);
    return true;
}

// No result comes back, so the caller isn't told when a full queue drops the request. The receiver
// copies the record into its queue.
void HUDTransitionScreen::Request(HUDTransitionScreenData& transition)
{
    gpAPILogic->SendMessage(HUDManager::smHudData[HUDManager::kEntryTransitionScreen].object, nullptr,
                            HUDManager::kMsgAddTransitionScreen, &transition);
}

const HUDTransitionScreenWorkData& HUDTransitionScreen::GetTransition(uint32_t index) const
{
    // An index is good only until the queue changes: UpdateImp moves the last entry into a
    // finished one's place, and EndDisappear empties the queue.
    BU_ASSERT(index < muiCount, "transition index past the queue");
    return maTransitions[index];
}

bool HUDTransitionScreen::AddTransitionScreen(const HUDTransitionScreenData* data)
{
    if (muiCount >= kMaxTransitions)
        return false;
    HUDTransitionScreenWorkData& entry = maTransitions[muiCount];
    // The entry may hold a finished transition's state, so it is reset before reuse. The
    // assignment below covers just the request part, which is why the two progress flags are set
    // separately.
    entry.Reset();
    // Field by field: the record starts with its table of operations.
    static_cast<HUDTransitionScreenData&>(entry) = *data;
    entry.mbCovered = false;
    entry.mbEnded = false;
    ++muiCount;
    return true;
}

uint32_t HUDTransitionScreen::HandleMessage(uint32_t id, void* data)
{
    switch (id) {
    case HUDManager::kMsgAddTransitionScreen:
        if (data == nullptr)
            return 1;
        SetTransitions(TRANSITION_FADE, TRANSITION_FADE);
        // A request beyond the eighth is dropped without any effect.
        if (!AddTransitionScreen(static_cast<const HUDTransitionScreenData*>(data)))
            return 1;
        // The first transition sets the fade length directly. Later ones leave it alone here, and
        // GetFadeTime picks again when the state calls for it.
        if (muiCount == 1) {
            mfFadeTime = maTransitions[0].mfInTime;
        } else if (GetNextState(muiStateSlot) == STATE_TRANSIT_OUT && GLAPIGameObj::IsActive(kSelf, nullptr)) {
            // Fading out: cover the screen again from the same progress.
            SetNextState(STATE_TRANSIT_IN, muiStateSlot);
        }
        // Every accepted request recolours the window, since the new entry may now be the
        // strongest.
        ApplyColour();
        return 1;
    case kMsgShow:
    case kMsgHide:
        // An in time of 0 can't be caught by the crossing test in UpdateImp, because an elapsed
        // time of 0 isn't below it. Such transitions get their covered notice here instead, and
        // mbCovered keeps it to one.
        for (uint32_t i = 0; i < muiCount; ++i)
            if (maTransitions[i].mfInTime == 0.0f && !maTransitions[i].mbCovered)
                Cover(maTransitions[i]);
        // A show for a screen already visible stops here, so the base element doesn't start
        // another appearance.
        if (id == kMsgShow && GetCurrentState(muiStateSlot) == STATE_VISIBLE)
            return 1;
        return BaseHUDElement::HandleMessage(id, data);
    default:
        return BaseHUDElement::HandleMessage(id, data);
    }
}

const HUDTransitionScreenWorkData* HUDTransitionScreen::Strongest() const
{
    const HUDTransitionScreenWorkData* best = nullptr;
    // On equal priority the later slot wins: priorities 3, 5, 5 select the third. Slots aren't
    // strictly in order of arrival, since UpdateImp fills gaps from the end.
    for (uint32_t i = 0; i < muiCount; ++i)
        if (best == nullptr || maTransitions[i].muiPriority >= best->muiPriority)
            best = &maTransitions[i];
    return best;
}

void HUDTransitionScreen::ApplyColour()
{
    const HUDTransitionScreenWorkData* best = Strongest();
    if (best == nullptr || gpAPIHUD == nullptr)
        return;
    const BUVector4 colour(best->mfRed, best->mfGreen, best->mfBlue, best->mfAlpha);
    gpAPIHUD->WndSetColors(mHud.GetHandle(), colour, colour, colour, colour);
}

// Both action lists of a transition live in one parameter block, and the offset chooses between
// covered and ended. A missing resource or record means no actions, while the requester's message
// is still sent by Cover or End.
void HUDTransitionScreen::FireEventList(const HUDTransitionScreenWorkData& transition, uint32_t offset) const
{
    using ActionList = GLArgBlockArray<GLActionArgs>;
    if (transition.muiEventResource == HUDTransitionScreenData::kNoEventResource || gpAPIResource == nullptr)
        return;
    const ResourceHandle resource =
        gpAPIResource->FindResourceFromCRC(CM_RESOURCE_PARAM_BLOCK, transition.muiEventResource);
    if (resource == kNoResourceHandle)
        return;
    const GLParamBlock* block = gpAPIResource->GetParamBlock(resource, 0);
    const BaseArgs* record = block != nullptr ? block->GetData() : nullptr;
    // A block too short for the list is refused.
    if (record == nullptr || !record->Covers(offset, sizeof(ActionList)))
        return;
    // The list is viewed in place inside the record, hence the range check before the cast. The
    // record goes along with the list to SendActions.
    const auto* list = reinterpret_cast<const ActionList*>(reinterpret_cast<const uint8_t*>(record) + offset);
    TriggerUtil::SendActions(*record, *list, nullptr, TriggerDebugInfo{});
}

void HUDTransitionScreen::Cover(HUDTransitionScreenWorkData& transition)
{
    // The flag is set before anything is sent, so a show or hide message arriving in response
    // can't cover this transition a second time.
    transition.mbCovered = true;
    FireEventList(transition, kCoveredActionsOffset);
    if (transition.mhRequester == kNoGameObjHandle)
        return;
    uint32_t value = kNoticeValue;
    gpAPILogic->SendMessage(transition.mhRequester, nullptr, kMsgCovered, &value);
}

void HUDTransitionScreen::End(HUDTransitionScreenWorkData& transition)
{
    // Set first for the same reason: if a receiver's reaction leads to EndDisappear, this
    // transition isn't ended twice.
    transition.mbEnded = true;
    FireEventList(transition, kEndedActionsOffset);
    if (transition.mhRequester == kNoGameObjHandle)
        return;
    uint32_t value = kNoticeValue;
    gpAPILogic->SendMessage(transition.mhRequester, nullptr, kMsgEnded, &value);
}

// The argument is ignored and the base gets true. The flag is taken only if none is held, so
// repeated calls need just one release.
void HUDTransitionScreen::Appear(bool)
{
    BaseHUDElement::Appear(true);
    if (muiBusyFlag == kNoBusyFlag)
        muiBusyFlag = GameStateManager::AddBusyFlag(GameStateManager::BUSYFLAG_TRANSITION);
}

void HUDTransitionScreen::EndDisappear()
{
    // Transitions still queued when the screen is gone get their ended notice now, whatever time
    // they had left, so that their requesters aren't left waiting. This must precede clearing the
    // count.
    for (uint32_t i = 0; i < muiCount; ++i)
        if (!maTransitions[i].mbEnded)
            End(maTransitions[i]);
    muiCount = 0;
    // A leftover value would make the next fade-in resume from this finished fade-out.
    mfSavedTimer = 0.0f;
    if (muiBusyFlag != kNoBusyFlag) {
        GameStateManager::RemoveBusyFlag(muiBusyFlag);
        muiBusyFlag = kNoBusyFlag;
    }
}

void HUDTransitionScreen::SetElementAlpha(float alpha)
{
    const HUDTransitionScreenWorkData* best = Strongest();
    // The fade's alpha is scaled by the strongest transition's own: 0.5 of the way with an alpha
    // of 0.8 gives 0.4. An empty queue gives 0.
    BaseHUDElement::SetElementAlpha(best != nullptr ? alpha * best->mfAlpha : 0.0f);
}

void HUDTransitionScreen::UpdateFadeOut(float dt)
{
    // The console overlay holds the screen where it is.
    if (GameStateManager::GetPauseFlagCount(GameStateManager::PAUSEFLAG_CONSOLE) != 0)
        return;
    BaseHUDElement::UpdateFadeOut(dt);
}

void HUDTransitionScreen::UpdateImp(float dt)
{
    bool allOut = true;
    uint32_t i = 0;
    while (i < muiCount) {
        HUDTransitionScreenWorkData& transition = maTransitions[i];
        const float previous = transition.mfElapsed;
        transition.mfElapsed += dt;
        // True in the one step that crosses the in time: with an in time of 0.5, going from 0.48
        // to 0.51 covers. A long step can cover and end a transition in the same pass, in that
        // order.
        if (previous < transition.mfInTime && transition.mfElapsed >= transition.mfInTime && !transition.mbCovered)
            Cover(transition);
        if (transition.mfElapsed >= TotalTime(transition)) {
            if (!transition.mbEnded)
                End(transition);
            // The last entry takes the finished one's place and is examined next.
            --muiCount;
            // The entry moved here comes from behind the index, so it hasn't been aged in this
            // pass; staying on the index ages it exactly once. When the finished entry is itself
            // the last, there is nothing to move.
            if (i != muiCount)
                maTransitions[i] = maTransitions[muiCount];
            continue;
        }
        // A transition in its in or hold time keeps the screen up. With 0.5 in and 1.0 hold, that
        // is until 1.5; one in its out time no longer does.
        if (transition.mfElapsed < transition.mfInTime + transition.mfHoldTime)
            allOut = false;
        ++i;
    }
    // An empty queue leaves allOut true as well, so a visible screen with nothing queued also goes
    // away.
    if (allOut && GetCurrentState(muiStateSlot) == STATE_VISIBLE)
        Disappear(true);
}

// Fading out: the out time of the transition that ends last; the fade's
// timer is kept so that a fade-in can resume from the same progress.
void HUDTransitionScreen::ChooseFadeOutTime()
{
    const HUDTransitionScreenWorkData* last = nullptr;
    float lastRemaining = 0.0f;
    for (uint32_t i = 0; i < muiCount; ++i) {
        // With 0.3 and 0.8 left, the second is chosen and its out time used. Overdue entries are
        // skipped, and if none qualifies the former fade time stays.
        const float remaining = TotalTime(maTransitions[i]) - maTransitions[i].mfElapsed;
        if (remaining >= 0.0f && (last == nullptr || remaining > lastRemaining)) {
            last = &maTransitions[i];
            lastRemaining = remaining;
        }
    }
    if (last != nullptr)
        mfFadeTime = last->mfOutTime;
    mfSavedTimer = mfTransitionTimer;
}

// Fading in: the in time of the nearest coverage, the timer rescaled so the
// fade keeps its progress.
void HUDTransitionScreen::ChooseFadeInTime()
{
    const HUDTransitionScreenWorkData* nearest = nullptr;
    float nearestLeft = 0.0f;
    for (uint32_t i = 0; i < muiCount; ++i) {
        // Transitions past their in time have nothing left to fade in and are passed over: 0.4,
        // 0.1 and -0.2 left select the second.
        const float left = maTransitions[i].mfInTime - maTransitions[i].mfElapsed;
        if (left > 0.0f && (nearest == nullptr || left < nearestLeft)) {
            nearest = &maTransitions[i];
            nearestLeft = left;
        }
    }
    const float oldFadeTime = mfFadeTime;
    const float newFadeTime = nearest != nullptr ? nearest->mfInTime : oldFadeTime;
    // The gap between the saved and the present timer is how far the fade-out got, and it is taken
    // off the full fade time. With a fade time of 1.0, 0.75 saved and 0.5 now, the timer becomes
    // 1.0 - 0.75 + 0.5 = 0.75.
    if (mfSavedTimer != 0.0f && mfTransitionTimer < mfSavedTimer) {
        // Back from a fade-out: continue from where it had come.
        mfTransitionTimer = oldFadeTime - mfSavedTimer + mfTransitionTimer;
        mfSavedTimer = 0.0f;
    }
    // The share of the old fade is carried over to the new length: 0.75 of 1.0 becomes 0.3 of 0.4.
    // An old length of 0 has no share to compute, so the full new length is used and the division
    // avoided.
    const float ratio = oldFadeTime == 0.0f ? 1.0f : mfTransitionTimer / oldFadeTime;
    mfFadeTime = newFadeTime;
    mfTransitionTimer = newFadeTime * ratio;
}

// More than a getter: it may change the fade time, the saved timer and the running timer, so an
// extra call for information can alter a fade.
float HUDTransitionScreen::GetFadeTime()
{
    // Nothing queued: nothing to fade, so showing or hiding is immediate.
    if (muiCount == 0)
        return 0.0f;
    const uint32_t current = GetCurrentState(muiStateSlot);
    const uint32_t next = GetNextState(muiStateSlot);
    // The fade that follows the visible state is the one out, so its time is chosen already on the
    // way into that state, as well as during a fade-out that isn't turning back.
    if (next == STATE_VISIBLE || (current == STATE_TRANSIT_OUT && next != STATE_TRANSIT_IN)) {
        ChooseFadeOutTime();
        return mfFadeTime;
    }
    // Outside a fade-in, or when one is about to turn into a fade-out, the time chosen last stays
    // in force.
    if (current != STATE_TRANSIT_IN || next == STATE_TRANSIT_OUT)
        return mfFadeTime;
    ChooseFadeInTime();
    return mfFadeTime;
}
