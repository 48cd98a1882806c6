// The button-mash layers of a staged event: the progressive mash, whose
// presses push a bar the mash animations are scrubbed to, and the loop
// mash, whose looping animation runs faster the faster the player presses
// and which ends after a number of presses.
#include <algorithm>
#include <cmath>

#include "Engine/GameLogic/GLAPIAnimation.h"
#include "Engine/GameLogic/GLAPIInput.h"
#include "Engine/GameLogic/GLAPILogic.h"
#include "Gamelogic/BaseVantor/Object/StagedEventArgs.h"
#include "Gamelogic/BaseVantor/PC/Vantor_StagedEvent.h"
#include "Gamelogic/Common/HUD/HUDButtonPrompts.h"
#include "Gamelogic/Main/SelfHandle.h"

// The mash blocks store a row index into this table, so the order of the rows is part of the data:
// moving a row changes the button and the prompt of the blocks that use it.
const Vantor_StagedEvent::MashInputInfo Vantor_StagedEvent::MashInputInfoTable[kMashInputCount] = {
    {79, 0xFFED253E},
    {80, 0x23274D05},
    {53, 0x0A4FB501},
    {81, 0x0D31B719},
};

// An index of kMashInputCount or more falls back to row 0, so callers can pass the block's value
// on unchecked and still get a valid reference.
const Vantor_StagedEvent::MashInputInfo& Vantor_StagedEvent::MashInput(uint32_t value)
{
    return MashInputInfoTable[value < kMashInputCount ? value : 0];
}

// Turns a rate in presses per second into seconds between presses, stretched by
// kfLongestIntervalFactor: a slowest rate of 2 gives half the factor. A rate of zero or less would
// divide badly, so it yields kfNoLongestInterval instead.
float Vantor_StagedEvent::LongestInterval(float slowest)
{
    return slowest > 0.0f ? kfLongestIntervalFactor / slowest : kfNoLongestInterval;
}

// Places the press rate between the two limits, 0 at the slowest and 1 at the fastest, without
// clamping. An average interval of 0.25 is a rate of 4, which lies at 0.5 between 2 and 6. An
// average of zero or below, such as the -1 used before the first press, counts as rate 0 and gives
// -0.5 for the same limits.
float Vantor_StagedEvent::RateRatio(float average, float fastest, float slowest)
{
    const float rate = average > 0.0f ? 1.0f / average : 0.0f;
    // With limits this close, or reversed, the division below would blow up or change sign. The
    // answer is then only 1 or -1, so its sign still tells the caller whether the rate is high
    // enough.
    if (fastest - slowest <= kfMinRateSpread)
        return rate >= slowest ? 1.0f : -1.0f;
    return (rate - slowest) / (fastest - slowest);
}

// The two exit functions ask this about the state that follows, so the prompt survives a change
// between mashing and idling.
bool Vantor_StagedEvent::IsMashState(uint32_t state) const
{
    return state == STATE_PROGRESSIVEMASH || state == STATE_PROGRESSIVEMASH_WAIT || state == STATE_LOOPMASH ||
           state == STATE_LOOPMASH_IDLE;
}

// Gives null when the block in play is of another type, which is how the updates below notice that
// they have nothing to do.
const BaseArgs* Vantor_StagedEvent::CurrentMashBlock(uint32_t type) const
{
    return BlockType(mpCurrentBlock) == type ? mpCurrentBlock : nullptr;
}

// --- Starting a mash layer -------------------------------------------------------------------

void Vantor_StagedEvent::PlayBaseMashAnimSet(const BaseArgs* block, AnimCuePlayParams& play)
{
    // The caller's play parameters stay at their defaults when the block is not a mash block.
    if (!IsMashBlock(block))
        return;
    SetFollow(block);
    const float blend = block->ReadField<float>(Args::kLayerBlendIn, 0.0f);
    play.muiCue = mhGenericMashCue;
    play.muiFlags = kPlayLoop;
    // A blend time above zero selects a blended start of that length; zero or a negative value
    // means a cut.
    play.mucTransition = blend > 0.0f ? kTransitionBlendIn : kTransitionNone;
    play.mfTransitionTime = blend > 0.0f ? blend : kfNoBlend;
    // Cleared first so that it stays 0 when there is no generic cue or the play call returns no
    // id.
    mbHeroAnimPlaying = 0;
    if (mhGenericMashCue != kNoResourceHandle && gpAPIAnimation != nullptr)
        mbHeroAnimPlaying = mAnims.Play(kHeroFullBodySlot, play) != AnimTreeHelper::kNoId ? 1 : 0;
    const uint32_t count = mpArgs->GetObjectCount(*block, Args::kMashObjects);
    for (uint32_t i = 0; i < count; ++i) {
        const uint32_t entry = AddObjToStagedEventObjList(mpArgs->GetObject(*block, Args::kMashObjects, i));
        // A refused object has no entry, and kNoObject must not be used as an index into
        // maObjects.
        if (entry == kNoObject)
            continue;
        ObjEntry& object = maObjects[entry];
        object.mbTransitionPlaying = 1;
        // The hero's parameters are reused as they are, so the objects get the same cue, flags and
        // blend as the hero.
        if (mhGenericMashCue != kNoResourceHandle && gpAPIAnimation != nullptr)
            object.mTransitionAnims.Play(object.muiSlot, play);
    }
    // The current value is the default of the read, so a block without this field leaves the
    // allowed type as it was.
    SetAllowedWebRushType(block->ReadField<uint32_t>(Args::kLayerWebRushType, muiAllowedWebRushType));
}

void Vantor_StagedEvent::InitButtonMash(uint32_t input, const MashingStatsData& stats)
{
    mMashCounter.mfMinimum = 0.0f;
    mMashCounter.mfMaximum = kfBarEnd;
    mMashCounter.mfSlowRate = stats.mfSlowRate;
    mMashCounter.mfFastRate = stats.mfFastRate;
    // The counter's three speeds take the decay, the slow push and the fast push, in that order.
    // The caller has already scaled them to the bar's units.
    mMashCounter.mfSlowSpeed = stats.mfDecay;
    mMashCounter.mfMediumSpeed = stats.mfSlowPush;
    mMashCounter.mfFastSpeed = stats.mfFastPush;
    mMashCounter.muiInput = input;
    mMashCounter.mbAnyInput = false;
    // The counter starts from mfMashProgress, so the caller has to reset or keep that value before
    // this call.
    mMashCounter.mfProgress = mfMashProgress;
    mMashCounter.mfTarget = mfMashProgress;
    mMashCounter.mfTimeSincePress = 0.0f;
    mMashCounter.mfTotalTime = 0.0f;
    mMashCounter.muiNextPressSlot = 0;
    mMashCounter.mbFrozen = false;
    // Marks each press slot as empty, so that times left from an earlier mash cannot enter the
    // rate of this one.
    std::fill(std::begin(mMashCounter.mafPressTimes), std::end(mMashCounter.mafPressTimes), kfPressTimeUnset);
}

void Vantor_StagedEvent::AddButtonMashPrompt(uint32_t input)
{
    HUDButtonPromptData prompt;
    // The exit functions remove the prompt by this same priority, so the two must stay in step.
    prompt.priority = kPromptPriority;
    prompt.kind = HUDButtonPrompts::KIND_MASH;
    prompt.text = HUDButtonPrompts::FindStringFromCRC(MashInput(input).muiPromptText);
    prompt.secondText = muiMashActionText;
    HUDButtonPrompts::AddAction(prompt);
}

void Vantor_StagedEvent::PlayProgressiveMashAnimSet(const BaseArgs* block)
{
    // The old objects have to go before PlayBaseMashAnimSet adds those of this block to the list.
    ClearObjects();
    AnimCuePlayParams play;
    PlayBaseMashAnimSet(block, play);
    // mbKeepProgress lets one layer start with the bar where it was, and it is cleared below so
    // that the next layer starts empty unless it is set again. The animation restarts at 0 either
    // way: with a kept bar of 0.4 it first has 0.4 to catch up.
    if (mbKeepProgress == 0)
        mfMashProgress = 0.0f;
    mfAnimProgress = 0.0f;
    mbKeepProgress = 0;
    const uint32_t input = block->ReadField<uint32_t>(Args::kMashInput, 0);
    // The values are matched by position, so their order must follow the fields of
    // MashingStatsData. The decay and the two pushes are scaled by kfPercent, while the two rates
    // are used as they are read.
    const MashingStatsData stats{block->ReadField<float>(Args::kProgressiveSlowRate, 0.0f),
                                 block->ReadField<float>(Args::kProgressiveFastRate, 0.0f),
                                 block->ReadField<float>(Args::kProgressiveDecay, 0.0f) * kfPercent,
                                 block->ReadField<float>(Args::kProgressiveSlowPush, 0.0f) * kfPercent,
                                 block->ReadField<float>(Args::kProgressiveFastPush, 0.0f) * kfPercent};
    InitButtonMash(MashInput(input).muiLogicInput, stats);
    AddButtonMashPrompt(input);
    mhHeroLayerCue = kNoResourceHandle;
    mhMashCue = CueOf(block, Args::kLayerCue);
    float weight = kfFullWeight;
    // With an idle cue the layer waits for the first press and the additive cues start without
    // weight. Without one it goes straight to the mash cue, which is held and scrubbed instead of
    // running.
    if (CueOf(block, Args::kMashIdleCue) != kNoResourceHandle) {
        PlayHeroMash(CueOf(block, Args::kMashIdleCue), kPlayLoop, kTransitionNone, kfNoBlend);
        PlayObjIdleAnims();
        SetNextState(STATE_PROGRESSIVEMASH_WAIT, kMainLayer);
        weight = kfNoWeight;
    } else {
        PlayHeroMash(mhMashCue, kPlayHold, kTransitionNone, kfNoBlend);
        SetHeroMashTime(mfAnimProgress);
        PlayObjMashAnims(kPlayHold);
        SetObjMashTime(mfMashProgress);
        SetNextState(STATE_PROGRESSIVEMASH, kMainLayer);
    }
    const ResourceHandle additive = CueOf(block, Args::kProgressiveAdditiveCue);
    if (additive != kNoResourceHandle && gpAPIAnimation != nullptr) {
        mAnims.Play(kAdditiveSlot, additive, kPlayLoop, kTransitionNone, kfNoBlend, kfNoStart, kfFullSpeed, weight,
                    mAnims.muiPlayValue);
        PlayObjAddAnims(weight);
    }
    Fire(block, Args::kLayerStartActions);
}

void Vantor_StagedEvent::PlayLoopMashAnimSet(const BaseArgs* block)
{
    ClearObjects();
    AnimCuePlayParams play;
    PlayBaseMashAnimSet(block, play);
    const uint32_t input = block->ReadField<uint32_t>(Args::kMashInput, 0);
    mucLoopInput = static_cast<uint8_t>(MashInput(input).muiLogicInput);
    AddButtonMashPrompt(input);
    mfTimeSincePress = 0.0f;
    // A negative average means that no interval has been measured yet; LoopMashPressed then takes
    // the first interval whole instead of averaging it with this value.
    mfAverageInterval = -1.0f;
    mbFastEnough = 0;
    mbSuccess = 0;
    mucResumeCount = block->ReadField<uint32_t>(Args::kLoopResume, 0) != 0 ? 1 : 0;
    muiPressCount = 0;
    // A resuming layer picks up the count that LoopMashPressed stored at its last press. An index
    // outside the progress table leaves the count at 0.
    if (mucResumeCount != 0 && muiStagedIndex < maProgress.GetCount())
        muiPressCount = static_cast<uint32_t>(maProgress[muiStagedIndex].mfValue);
    mfLongestInterval = LongestInterval(block->ReadField<float>(Args::kLoopSlowestRate, 0.0f));
    mhHeroLayerCue = kNoResourceHandle;
    mhMashCue = CueOf(block, Args::kLayerCue);
    const ResourceHandle idle = CueOf(block, Args::kMashIdleCue);
    // Without an idle cue the loop starts at once, and UpdateLoopMash then has no idle state to
    // fall back to.
    if (idle == kNoResourceHandle) {
        PlayHeroMash(mhMashCue, kPlayLoop, kTransitionNone, kfNoBlend);
        PlayObjMashAnims(kPlayLoop);
        SetNextState(STATE_LOOPMASH, kMainLayer);
    } else {
        PlayHeroMash(idle, kPlayLoop, kTransitionNone, kfNoBlend);
        PlayObjIdleAnims();
        SetNextState(STATE_LOOPMASH_IDLE, kMainLayer);
    }
    Fire(block, Args::kLayerStartActions);
}

// --- Hero and object animation ---------------------------------------------------------------

void Vantor_StagedEvent::PlayHeroMash(ResourceHandle cue, uint32_t flags, uint8_t transition, float blend)
{
    // A missing cue leaves the mash slot with whatever it is playing.
    if (cue == kNoResourceHandle || gpAPIAnimation == nullptr)
        return;
    mAnims.Play(kMashSlot, cue, flags, transition, blend, kfNoStart, kfFullSpeed, kfFullWeight, mAnims.muiPlayValue);
}

void Vantor_StagedEvent::SetHeroMashTime(float progress)
{
    if (gpAPIAnimation == nullptr)
        return;
    // The cue is placed at a fraction of its length, 0.5 being the middle, and then paused.
    // Without the pause it would run on by itself between two updates.
    mAnims.SetTimeRatio(kMashSlot, progress);
    gpAPIAnimation->AnimCuePause(mAnims.GetObject(), nullptr, CueAddress(mAnims.GetTree(), kMashSlot), true);
}

void Vantor_StagedEvent::PlayObjMashAnims(uint32_t flags)
{
    if (gpAPIAnimation == nullptr)
        return;
    for (ObjEntry& object : maObjects) {
        // The list can hold objects of other forms, whose arguments have no mash cue at this
        // offset.
        if (BlockType(object.mpArgs) != Args::kObjectMashForm)
            continue;
        const ResourceHandle cue = CueOf(object.mpArgs, Args::kObjectCue);
        if (cue != kNoResourceHandle)
            object.mMashAnims.Play(kMashSlot, cue, flags, kTransitionNone, kfNoBlend, kfNoStart, kfFullSpeed,
                                   kfFullWeight, object.mMashAnims.muiPlayValue);
    }
}

void Vantor_StagedEvent::PlayObjIdleAnims()
{
    if (gpAPIAnimation == nullptr)
        return;
    for (ObjEntry& object : maObjects) {
        if (BlockType(object.mpArgs) != Args::kObjectMashForm)
            continue;
        const ResourceHandle cue = CueOf(object.mpArgs, Args::kObjectIdleCue);
        // An object without an idle cue has its mash slot paused, so it freezes in its present
        // pose while the hero idles.
        if (cue == kNoResourceHandle)
            gpAPIAnimation->AnimCuePause(object.mhObject, nullptr, CueAddress(object.mMashAnims.GetTree(), kMashSlot),
                                         true);
        else
            object.mMashAnims.Play(kMashSlot, cue, kPlayLoop, kTransitionNone, kfNoBlend, kfNoStart, kfFullSpeed,
                                   kfFullWeight, object.mMashAnims.muiPlayValue);
    }
}

void Vantor_StagedEvent::PlayObjAddAnims(float weight)
{
    if (gpAPIAnimation == nullptr)
        return;
    for (ObjEntry& object : maObjects) {
        if (BlockType(object.mpArgs) != Args::kObjectMashForm)
            continue;
        const ResourceHandle cue = CueOf(object.mpArgs, Args::kObjectAdditiveCue);
        // The weight is the one the hero's additive cue was given, so that both start hidden or
        // both start in full.
        if (cue != kNoResourceHandle)
            object.mMashAnims.Play(kAdditiveSlot, cue, kPlayLoop, kTransitionNone, kfNoBlend, kfNoStart, kfFullSpeed,
                                   weight, object.mMashAnims.muiPlayValue);
    }
}

void Vantor_StagedEvent::SetObjMashTime(float progress)
{
    if (gpAPIAnimation == nullptr)
        return;
    for (ObjEntry& object : maObjects) {
        if (BlockType(object.mpArgs) != Args::kObjectMashForm)
            continue;
        // Scrubs and pauses each object as SetHeroMashTime does for the hero.
        object.mMashAnims.SetTimeRatio(kMashSlot, progress);
        gpAPIAnimation->AnimCuePause(object.mhObject, nullptr, CueAddress(object.mMashAnims.GetTree(), kMashSlot),
                                     true);
    }
}

void Vantor_StagedEvent::SetMashSpeed(float speed)
{
    if (gpAPIAnimation == nullptr)
        return;
    gpAPIAnimation->AnimCueSetSpeed(mAnims.GetObject(), nullptr, CueAddress(mAnims.GetTree(), kMashSlot), speed);
    // Unlike the play helpers, this goes through the whole object list without looking at the
    // form.
    for (const ObjEntry& object : maObjects)
        gpAPIAnimation->AnimCueSetSpeed(object.mhObject, nullptr, CueAddress(object.mMashAnims.GetTree(), kMashSlot),
                                        speed);
}

void Vantor_StagedEvent::FadeAdditives()
{
    if (gpAPIAnimation == nullptr)
        return;
    // Fades the additive layer of the hero and the objects down to 0 over kfAdditiveFadeTime,
    // rather than cutting it when the mash falls back to idle.
    AnimFade fade;
    fade.muiFlags = 0;
    fade.mfTarget = 0.0f;
    fade.mfTime = kfAdditiveFadeTime;
    gpAPIAnimation->AnimCueSetAddFade(mAnims.GetObject(), nullptr, CueAddress(mAnims.GetTree(), kAdditiveSlot), fade);
    for (const ObjEntry& object : maObjects)
        gpAPIAnimation->AnimCueSetAddFade(object.mhObject, nullptr,
                                          CueAddress(object.mMashAnims.GetTree(), kAdditiveSlot), fade);
}

// --- Progressive mash ------------------------------------------------------------------------

void Vantor_StagedEvent::UpdateProgressiveMash(float dt)
{
    const BaseArgs* block = CurrentMashBlock(Args::kBlockProgressiveMash);
    if (block == nullptr)
        return;
    mfMashProgress = mMashCounter.UpdateButtonMashing(dt);
    // The counter's timer stands at exactly 0 in the update that saw a press. With a dt of 0 the
    // timer does not move on, so an earlier press, or the fresh start, would be taken for a new
    // one.
    const bool pressed = dt != 0.0f && mMashCounter.mfTimeSincePress == 0.0f;
    if (pressed)
        Fire(block, Args::kMashPressActions);
    const bool objectsFollowAnim = block->ReadField<uint32_t>(Args::kProgressiveObjectsFollowAnim, 0) != 0;
    const uint32_t state = GetCurrentState(kMainLayer);
    if (state == STATE_PROGRESSIVEMASH_WAIT) {
        // The first press replaces the idle with the held mash cue, set to the animation's own
        // progress and not to the bar, so the hero does not jump ahead.
        if (pressed) {
            PlayHeroMash(mhMashCue, kPlayHold, kTransitionNone, kfNoBlend);
            SetHeroMashTime(mfAnimProgress);
            PlayObjMashAnims(kPlayHold);
            SetObjMashTime(objectsFollowAnim ? mfAnimProgress : mfMashProgress);
            SetNextState(STATE_PROGRESSIVEMASH, kMainLayer);
        }
    } else {
        const ResourceHandle idle = CueOf(block, Args::kMashIdleCue);
        // After kfReleaseTime without a press the layer returns to its idle. Only the animation
        // goes back to 0; the bar keeps its value, and the next press makes the animation chase it
        // from the start.
        if (idle != kNoResourceHandle && mMashCounter.mfTimeSincePress > kfReleaseTime) {
            PlayHeroMash(idle, kPlayLoop, kTransitionBlendIn, kfStateBlend);
            FadeAdditives();
            PlayObjIdleAnims();
            mfAnimProgress = 0.0f;
            SetNextState(STATE_PROGRESSIVEMASH_WAIT, kMainLayer);
        } else {
            UpdateProgressiveMashing(dt);
            // The block chooses whether the objects move with the hero's lagging animation or
            // directly with the bar.
            SetObjMashTime(objectsFollowAnim ? mfAnimProgress : mfMashProgress);
        }
    }
    // Checked in both states, since the bar is updated in both.
    if (mfMashProgress < kfBarEnd)
        return;
    // The layer is over: nothing mashes until the next layer starts.
    SetNextState(STATE_TRANSITION, kMainLayer);
    // Comes after the state change, so that a state chosen while the layer ends is not overwritten
    // by STATE_TRANSITION.
    HandleLayerEnd();
}

// The animation chases the bar; while it lags too far behind, presses do
// not raise the bar.
void Vantor_StagedEvent::UpdateProgressiveMashing(float dt)
{
    const float gap = mfMashProgress - mfAnimProgress;
    // The speed grows with the gap up to kfMaxCatchUpSpeed. If it comes to 2 with a dt of 0.1, the
    // step is 0.2: a gap of 0.5 shrinks to 0.3, and a gap of 0.15 is closed exactly instead of
    // being overshot.
    const float speed = std::min(kfCatchUpFactor * std::fabs(gap), kfMaxCatchUpSpeed);
    const float step = dt * speed;
    mfAnimProgress = std::fabs(gap) <= step ? mfMashProgress : mfAnimProgress + (gap > 0.0f ? step : -step);
    // The difference is signed, so only a bar ahead of the animation freezes the counter, never an
    // animation ahead of a falling bar.
    mMashCounter.mbFrozen = mfMashProgress - mfAnimProgress > kfFreezeLag;
    // The additive factor drops by the lag: with the bar at 0.8 and the animation at 0.5 it is
    // full weight less 0.3. It rises above full weight while the bar is behind the animation.
    const float factor = kfFullWeight + mfAnimProgress - mfMashProgress;
    if (gpAPIAnimation != nullptr) {
        gpAPIAnimation->AnimCueSetAddFactor(mAnims.GetObject(), nullptr, CueAddress(mAnims.GetTree(), kAdditiveSlot),
                                            factor);
        for (const ObjEntry& object : maObjects)
            gpAPIAnimation->AnimCueSetAddFactor(object.mhObject, nullptr,
                                                CueAddress(object.mMashAnims.GetTree(), kAdditiveSlot), factor);
    }
    SetHeroMashTime(mfAnimProgress);
}

void Vantor_StagedEvent::ExitProgressiveMash(uint32_t next)
{
    // Going between the mash and its idle keeps the prompt up; only leaving for a state outside
    // the mash takes it down.
    if (!IsMashState(next))
        HUDButtonPrompts::RemoveAction(kPromptPriority);
}

// --- Loop mash -------------------------------------------------------------------------------

void Vantor_StagedEvent::UpdateLoopMash(float dt)
{
    // LoopMashPressed writes to the progress table without a check of its own beyond an assertion,
    // so a bad index has to be stopped here.
    const BaseArgs* block = CurrentMashBlock(Args::kBlockLoopMash);
    if (block == nullptr || muiStagedIndex >= maProgress.GetCount())
        return;
    const bool pressed = gpAPIInput != nullptr && gpAPIInput->IsInputDown(mucLoopInput, kMashInputMask);
    // Added before the press is handled, so that the measured interval includes this update.
    mfTimeSincePress += dt;
    if (pressed) {
        LoopMashPressed(block);
        // The press may just have ended the layer, and the code below would then overwrite its
        // state. The speed is adjusted in the next update without a press.
        return;
    }
    // A player who stops pressing is given the longest interval as average instead of keeping an
    // old fast one. Holding the timer at the limit also keeps a long pause from swamping the
    // average at the next press.
    if (mfTimeSincePress > mfLongestInterval) {
        mfTimeSincePress = mfLongestInterval;
        mfAverageInterval = mfLongestInterval;
    }
    const float ratio = RateRatio(mfAverageInterval, block->ReadField<float>(Args::kLoopFastestRate, 0.0f),
                                  block->ReadField<float>(Args::kLoopSlowestRate, 0.0f));
    // The sign of the unclamped ratio decides between mash and idle; the clamped value serves only
    // to set the speed.
    mbFastEnough = ratio >= 0.0f ? 1 : 0;
    const float clamped = std::clamp(ratio, 0.0f, 1.0f);
    const ResourceHandle idle = CueOf(block, Args::kMashIdleCue);
    if (GetCurrentState(kMainLayer) == STATE_LOOPMASH) {
        if (mbFastEnough == 0 && idle != kNoResourceHandle) {
            PlayHeroMash(idle, kPlayLoop, kTransitionBlendIn, kfStateBlend);
            PlayObjIdleAnims();
            SetNextState(STATE_LOOPMASH_IDLE, kMainLayer);
            return;
        }
        const float fast = block->ReadField<float>(Args::kLoopFastSpeed, kfFullSpeed);
        const float slow = block->ReadField<float>(Args::kLoopSlowSpeed, kfFullSpeed);
        // Blends between the two speeds: with a slow speed of 0.5, a fast one of 1.5 and a ratio
        // of 0.5 the loop runs at 1.0. Below the slowest rate it stays at the slow speed, which
        // happens only without an idle cue.
        SetMashSpeed(slow + (fast - slow) * clamped);
    } else if (mbFastEnough != 0) {
        // The hero's cue plays once here; HandleLoopMashEnd plays it again with the same flags as
        // long as the rate is high enough.
        PlayHeroMash(mhMashCue, kPlayOnceNotify, kTransitionBlendIn, kfStateBlend);
        PlayObjMashAnims(kPlayHold);
        SetNextState(STATE_LOOPMASH, kMainLayer);
    }
}

void Vantor_StagedEvent::LoopMashPressed(const BaseArgs* block)
{
    BU_ASSERT(muiStagedIndex < maProgress.GetCount(), "loop mash outside the progress table");
    ++muiPressCount;
    // Stored at each press so that a layer left early can resume from its count.
    maProgress[muiStagedIndex].mfValue = static_cast<float>(muiPressCount);
    Fire(block, Args::kMashPressActions);
    // Half of the old average and half of the new interval, so recent presses count most: 0.4
    // followed by two intervals of 0.2 gives 0.3 and then 0.25.
    mfAverageInterval = mfAverageInterval < 0.0f ? mfTimeSincePress : (mfAverageInterval + mfTimeSincePress) * 0.5f;
    mfTimeSincePress = 0.0f;
    // With no required number in the block the default is 0, and the first press ends the layer.
    if (muiPressCount < block->ReadField<uint32_t>(Args::kLoopPressesRequired, 0))
        return;
    // Both the count and its stored copy are cleared, so a finished layer that is played again
    // starts from nothing even if it resumes.
    muiPressCount = 0;
    maProgress[muiStagedIndex].mfValue = 0.0f;
    // The layer is over: nothing mashes until the next layer starts.
    SetNextState(STATE_TRANSITION, kMainLayer);
    HandleLayerEnd();
}

void Vantor_StagedEvent::HandleLoopMashEnd()
{
    const BaseArgs* block = CurrentMashBlock(Args::kBlockLoopMash);
    // Uses the verdict of the last UpdateLoopMash that had no press: either another round of the
    // mash cue or a blend back to the idle.
    if (mbFastEnough != 0) {
        PlayHeroMash(mhMashCue, kPlayOnceNotify, kTransitionBlendIn, kfStateBlend);
    } else {
        PlayHeroMash(CueOf(block, Args::kMashIdleCue), kPlayLoop, kTransitionBlendIn, kfStateBlend);
        SetNextState(STATE_LOOPMASH_IDLE, kMainLayer);
    }
    // The objects are not touched here but by a posted message; RefreshLoopObjects makes the
    // matching choice for them from the same flag.
    if (gpAPILogic != nullptr)
        gpAPILogic->PostMessage(kSelf, nullptr, kMsgRefreshLoopObjects, nullptr, 0, ENGINE_STATE_CURRENT_PHASE);
}

void Vantor_StagedEvent::RefreshLoopObjects()
{
    if (mbFastEnough != 0)
        PlayObjMashAnims(kPlayHold);
    else
        PlayObjIdleAnims();
}

void Vantor_StagedEvent::ExitLoopMash(uint32_t next)
{
    if (!IsMashState(next))
        HUDButtonPrompts::RemoveAction(kPromptPriority);
}
