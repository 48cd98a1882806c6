/*
 * Plays an object's sequence of animation steps and can move the object along a spline meanwhile.
 * muiAnimCursor is the next step to start, so the step last started is muiAnimCursor - 1.
 * AnimCursorUpdate starts steps and HandleAnimEnd decides what follows, mostly by posting a
 * message that leads back to AnimCursorUpdate. mucFlags carries what they must remember in
 * between: waiting for an end, ended, resuming at a checkpoint, or starting once STATE_ACTIVE is
 * entered. Reset puts the sequence back to its beginning or to the step of the current checkpoint.
 */
#include "Gamelogic/BaseGameplay/Objects/AnimatedObject.h"

#include <cmath>
#include <cstring>

#include "BaseUtils/Debug/BUAssert.h"
#include "Engine/Animation/ANParamRecords.h"
#include "Engine/GameLogic/GLAPI3dObj.h"
#include "Engine/GameLogic/GLAPIAnimation.h"
#include "Engine/GameLogic/GLAPIAudio2.h"
#include "Engine/GameLogic/GLAPIBSpline.h"
#include "Engine/GameLogic/GLAPIGameObj.h"
#include "Engine/GameLogic/GLAPILogic.h"
#include "Engine/GameLogic/GLAPIPhysic.h"
#include "Engine/GameLogic/GLAPIResource.h"
#include "Engine/GameLogic/GLArgBlockArray.h"
#include "Engine/GameObj/GOUpdateFrequencyParams.h"
#include "Engine/GameObj/GameObjectTypes.h"
#include "Engine/Physic/PSModuleTypes.h"
#include "Engine/Physic/PSMoveByAnimationParams.h"
#include "Engine/Physic/PSPhysicParams.h"
#include "Engine/Physic/PSUpdateFrequencyParams.h"
#include "Gamelogic/BaseGameplay/Objects/GameplayObjHelper.h"
#include "Gamelogic/BaseGameplay/Trigger/TriggerHelper.h"
#include "Gamelogic/Common/Audio/AudioUtil.h"
#include "Gamelogic/Common/Checkpoint/CheckpointUtil.h"
#include "Gamelogic/Common/Util/AnimEventFXUtil.h"
#include "Gamelogic/Common/Util/PhysicUtil.h"
#include "Gamelogic/Common/Util/SetAllObjColPrimData.h"
#include "Gamelogic/Main/GLInstanciate.h"
#include "Gamelogic/Main/Math/BXMatrix3.h"
#include "Gamelogic/Main/Math/MathUtil.h"
#include "Gamelogic/Main/SelfHandle.h"
#include "Gamelogic/Main/Util/AllocUtil.h"

namespace {

constexpr unsigned short kAnimatedObjAllocTag = 1;
// The random start: a 15-bit draw times this is a fraction of the duration.
constexpr float kfAnimatedObjDrawScale = 3.0518499e-5f;
// Compared both with a squared distance, where it means a move of 0.001, and with a time step.
constexpr float kfAnimatedObjMinMove = 1e-6f;

} // namespace

BaseObject* GLInstanciateAnimatedObject(const BaseArgs* args, uint32_t* first, uint32_t* second)
{
    return GLInstanciate<AnimatedObject>(args, first, second);
}

AnimatedObject::AnimatedObject(const BaseArgs* args) : BaseLogic(STATE_COUNT, args), mTree(0, kSelf)
{
    // The idle state has no step function, so spline movement runs only in STATE_ACTIVE.
    SetStateFn(STATE_IDLE, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, BaseObjectStateEntry::kNoParent);
    SetStateFn(STATE_ACTIVE, static_cast<StepFn>(&AnimatedObject::UpdateActive),
               static_cast<TransitionFn>(&AnimatedObject::EnterActive), nullptr, nullptr, nullptr, nullptr,
               BaseObjectStateEntry::kNoParent);
    BUVector3 right;
    if (GLAPIGameObj::GetParent(kSelf, nullptr) != kNoGameObjHandle)
        GLAPIGameObj::GetLocalPos(kSelf, nullptr, &right, &mHomeUp, &mHomeAt, &mHomePos);
    else
        GLAPIGameObj::GetPos(kSelf, nullptr, &right, &mHomeUp, &mHomeAt, &mHomePos);
    // Read before anything here switches the object on or off, since Reset returns to this state
    // when the sequence does not play by itself.
    mbStartActive = GLAPIGameObj::IsActive(kSelf, nullptr);
    if (args == nullptr)
        return;
    // A sequence longer than the played mask holds counts as none.
    const unsigned count = RecordStepCount();
    if (count == 0 || count > kMaxSteps)
        return;
    const uint32_t effects = EffectCount();
    // One allocation holds two tables, the animation resources and then the effect handles: 3
    // steps and 2 effects take 5 words, with the handles from index 3. The destructor therefore
    // frees mpBuffer alone.
    mpBuffer = AllocUtil::NewTable<uint32_t>(count + effects, MEMALLOCTYPE_OBJECT);
    if (mpBuffer == nullptr)
        return;
    muiStepCount = count;
    mpAnimResources = mpBuffer;
    mpFxHandles = mpBuffer + count;
    for (uint32_t i = 0; i < count; ++i)
        mpAnimResources[i] = GameplayObjHelper::FindResource(
            CM_RESOURCE_ANIMATION_CUE, StepField<uint32_t>(i, kStepAnimationOffset, GameplayObjHelper::kNoName));
    // EffectsOff reads every slot, also when no effect was ever started, so the slots need a
    // defined empty value.
    for (uint32_t i = 0; i < effects; ++i)
        mpFxHandles[i] = kNoGameObjHandle;
    GLAPIGameObj::AddGroupMask(kSelf, nullptr, kGroupMask);
    const uint32_t group = Field<uint32_t>(kGroupIdOffset, kKeepGroupId);
    if (group != kKeepGroupId)
        GLAPIGameObj::SetGroupId(kSelf, nullptr, group);
    // The length is fetched once here; UpdateActive compares the travelled distance with it to
    // start over.
    const uint32_t spline = Field<uint32_t>(kSplineNameOffset, GameplayObjHelper::kNoName);
    if (spline != GameplayObjHelper::kNoName) {
        mhSpline = GLAPIGameObj::FindGameObjFromCRC(GAMEOBJ_SPLINE, spline);
        if (mhSpline != kNoGameObjHandle && gpAPIBSpline != nullptr)
            mfSplineLength = gpAPIBSpline->GetLength(mhSpline, nullptr);
    }
}

AnimatedObject::~AnimatedObject()
{
    if (mpBuffer != nullptr)
        AllocUtil::MemFree(mpBuffer, kAnimatedObjAllocTag);
}

uint32_t AnimatedObject::EffectCount() const
{
    const BaseArgs* args = GetArgs();
    if (args == nullptr)
        return 0;
    return GLArgBlockArray<BaseArgs>::At(*args, kEffectsOffset).GetCount(*args, kEffectBoneOffset + sizeof(uint32_t));
}

// Has no null test for the arguments: callers stay below muiStepCount, which the constructor
// raises only when there are arguments.
const BaseArgs* AnimatedObject::Step(uint32_t step) const
{
    BU_ASSERT(step < muiStepCount, "step index within the sequence");
    return GLArgBlockArray<BaseArgs>::At(*GetArgs(), kStepsOffset).Get(step);
}

// The tolerant way to read a step: missing arguments or a missing record give the fallback, where
// Step expects a valid index.
template <class T>
T AnimatedObject::StepField(uint32_t step, size_t offset, T fallback) const
{
    const BaseArgs* args = GetArgs();
    if (args == nullptr)
        return fallback;
    const BaseArgs* record = GLArgBlockArray<BaseArgs>::At(*args, kStepsOffset).Get(*args, step, kStepSize);
    return record != nullptr ? record->ReadField<T>(offset, fallback) : fallback;
}

// The number of steps in the record. It can be larger than muiStepCount, for instance when the
// sequence is too long or the buffer could not be allocated.
uint32_t AnimatedObject::RecordStepCount() const
{
    const BaseArgs* args = GetArgs();
    return args != nullptr ? GLArgBlockArray<BaseArgs>::At(*args, kStepsOffset).GetCount(*args, kStepSize) : 0;
}

void AnimatedObject::Init()
{
    // An overlong sequence skips the base initialisation, the animation tree and the physics as
    // well, while an empty one still gets all three.
    if (RecordStepCount() > kMaxSteps)
        return;
    BaseLogic::Init();
    GameplayObjHelper::InitMainTree();
    InitPhysic();
}

void AnimatedObject::InitPhysic()
{
    if (!GLAPIGameObj::HasPhysic(kSelf, nullptr) || gpAPIPhysic == nullptr)
        return;
    // The body's sleep delay, the first value after gravity.
    constexpr float kfSleepDelay = 1.0f;
    PSPhysicParams params;
    // Reads the current parameters first so that only the sleep delay changes when they are
    // written back.
    gpAPIPhysic->GetPhysicParams(kSelf, nullptr, params);
    params.timeToSleep = kfSleepDelay;
    gpAPIPhysic->SetPhysicParams(kSelf, nullptr, params);
    const unsigned int module = gpAPIPhysic->ModuleCreate(kSelf, nullptr, PSMODULE_MOVE_BY_ANIMATION);
    PSMoveByAnimationParams own;
    gpAPIPhysic->ModuleGetParams(module, &own);
    gpAPIPhysic->ModuleSetParams(module, &own);
    gpAPIPhysic->ModuleSetContext(module, kMoveByAnimContext);
    gpAPIPhysic->SetContext(kSelf, nullptr, kMoveByAnimContext);
    if (gpAPIPhysic->ColPrimGetNb(kSelf, nullptr) != 0) {
        gpAPIPhysic->SetMass(kSelf, nullptr, 0.0f);
        ActivateCols(Field<uint32_t>(kCollisionsOnOffset, 0) != 0);
    }
    gpAPIPhysic->AddFlags(kSelf, nullptr, kPhysicFlagStatic);
}

void AnimatedObject::PostInit()
{
    Reset();
    GameplayObjHelper::ApplyAutoDeactivationFix();
}

void AnimatedObject::Reset()
{
    // Clearing the played mask lets each step's first-start trigger fire again and allows its
    // random start once more.
    mucFlags = 0;
    muiAnimCursor = 0;
    muiPlayedMask = 0;
    if (gpAPI3dObj != nullptr)
        gpAPI3dObj->HierarchyReset(kSelf, nullptr, true);
    bool resumed = false;
    // Index 0 is treated like having no checkpoint, and the sequence then starts from the
    // beginning.
    const uint32_t checkpoint = CheckpointUtil::HasCheckpoint() ? CheckpointUtil::GetCurrentCheckpointIndex() : 0;
    if (checkpoint != 0) {
        const BaseArgs* args = GetArgs();
        // The first step that lists the checkpoint wins; the flag ends both loops.
        for (uint32_t i = 0; i < muiStepCount && !resumed; ++i) {
            const auto& ids = GameplayObjHelper::ValuesAt(*Step(i), kStepCheckpointsOffset);
            const unsigned count = ids.GetCount(*args);
            for (unsigned k = 0; k < count && !resumed; ++k) {
                if (ids.Get(k) != checkpoint)
                    continue;
                resumed = true;
                // Resuming replays the tail of the step before. For a checkpoint on step 3 the
                // cursor becomes 2, step 2 plays from just before its end, and that end starts
                // step 3. This leaves the object in the pose step 3 expects. Step 0 has no step
                // before it and simply starts.
                if (i > 0) {
                    muiAnimCursor = i - 1;
                    mucFlags |= kFlagResuming;
                }
            }
        }
    }
    if (resumed) {
        // An inactive object only keeps the cursor and the resuming flag; the next activation
        // message picks them up.
        if (GLAPIGameObj::IsActive(kSelf, nullptr))
            AnimCursorUpdate();
    } else if (Field<uint32_t>(kAutoPlayOffset, 0) == 0) {
        // Without auto play the object only returns to its initial on or off state. The flags are
        // clear, so entering STATE_ACTIVE starts no step; that takes a message or an action.
        ActivateFX(mbStartActive);
        GLAPIGameObj::Activate(kSelf, nullptr, mbStartActive ? TriggerHelper::kActivate : TriggerHelper::kDeactivate);
        SetNextState(mbStartActive ? STATE_ACTIVE : STATE_IDLE, kExecutingSlot);
    } else if (GLAPIGameObj::IsActive(kSelf, nullptr)) {
        AnimCursorUpdate();
    }
    if (gpAPIAnimation != nullptr)
        gpAPIAnimation->AnimCueSetSpeed(kSelf, nullptr, GameplayObjHelper::MainCue(), 1.0f);
    if (GLAPIGameObj::HasPhysic(kSelf, nullptr) && gpAPIPhysic != nullptr) {
        gpAPIPhysic->SetLinearVelocity(kSelf, nullptr, BUVector3(0.0f, 0.0f, 0.0f));
        ActivateCols(Field<uint32_t>(kCollisionsOnOffset, 0) != 0);
    }
    // On a spline the position follows from the distance at the next UpdateActive, so only the
    // distance is reset.
    if (mhSpline != kNoGameObjHandle)
        mfTravelDistance = 0.0f;
    else
        GLAPIGameObj::SetPos(kSelf, nullptr, &mHomeUp, &mHomeAt, &mHomePos);
}

void AnimatedObject::AnimCursorUpdate()
{
    // Past the last step further calls do nothing until a rewind or a reset lowers the cursor.
    if (muiAnimCursor >= muiStepCount)
        return;
    // A resumed step starts at once whatever its start mode, because no earlier animation is
    // running whose end could release it.
    if ((mucFlags & kFlagResuming) == 0) {
        // A call that finds the waiting flag set is the release: it clears the flag and goes on to
        // start the step. Usually HandleAnimEnd causes it, but a second activation does the same
        // before the end.
        if ((mucFlags & kFlagWaiting) != 0) {
            mucFlags &= ~kFlagWaiting;
        } else if ((mucFlags & kFlagEnded) == 0 && muiAnimCursor != 0 &&
                   StepField<uint32_t>(muiAnimCursor, kStepStartModeOffset, START_NOW) == START_AFTER_END) {
            mucFlags |= kFlagWaiting;
            return;
        }
    }
    constexpr unsigned int kActiveBit = 1;
    // Playing needs both the logic state and the activation bit. If either is missing, the code
    // below switches the object on and leaves the cursor alone, and EnterActive calls this method
    // again to start the same step.
    if (GetCurrentState(kExecutingSlot) == STATE_ACTIVE &&
        (GLAPIGameObj::GetActivationState(kSelf, nullptr) & kActiveBit) != 0) {
        PlayAnimation(muiAnimCursor);
        ++muiAnimCursor;
        return;
    }
    ActivateFX(true);
    GLAPIGameObj::Activate(kSelf, nullptr, TriggerHelper::kActivate);
    SetNextState(STATE_ACTIVE, kExecutingSlot);
    mucFlags |= kFlagStartOnActive;
}

void AnimatedObject::PlayAnimation(uint32_t step)
{
    if (step >= muiStepCount)
        return;
    const bool resuming = (mucFlags & kFlagResuming) != 0;
    // What plays now has to be read before Play replaces it. The comparison is by resource name,
    // because the step's record stores a name.
    const uint32_t playing = mTree.GetPlaying(GameplayObjHelper::kMainCue);
    const uint32_t playingName =
        playing != kNoResourceHandle && gpAPIResource != nullptr ? gpAPIResource->GetResourceCRC(playing) : 0;
    const bool otherPlays = playing == kNoResourceHandle ||
                            playingName != StepField<uint32_t>(step, kStepAnimationOffset, GameplayObjHelper::kNoName);
    // Blending is ruled out for a random start and for a resume, since both must set the cue's
    // time and the time is set only when not blending. Blending into the same animation is ruled
    // out too.
    const bool blend = StepField<uint32_t>(step, kStepStartModeOffset, START_NOW) == START_BLEND &&
                       StepField<uint32_t>(step, kStepRandomStartOffset, 0) == 0 && !resuming && otherPlays;
    AnimCuePlayParams params;
    // Steps with an end mode above END_REPLAY ask for no end notification, so nothing follows
    // their end. A resumed step always asks, because only its end moves the sequence on.
    params.muiFlags = !resuming && StepField<uint32_t>(step, kStepEndModeOffset, END_DEACTIVATE) > END_REPLAY
                          ? 0
                          : AnimCueParams::kNotifyEnd;
    params.muiCue = mpAnimResources[step];
    params.mfStartTime = 0.0f;
    params.mfSpeed = 1.0f;
    params.mfWeight = 1.0f;
    params.mucTransition = blend ? kBlendTransition : 0;
    params.mfTransitionTime = StepField<float>(step, kStepBlendTimeOffset, 0.0f);
    params.muiBone = mTree.muiPlayValue;
    mTree.Play(GameplayObjHelper::kMainCue, params);
    if (gpAPIAnimation != nullptr) {
        const AnimCueGetParams cue = GameplayObjHelper::MainCue();
        // Speed and start time act on the cue that Play has just started, and the start time is
        // worked out from that cue's duration, so both must come after Play.
        gpAPIAnimation->AnimCueSetSpeed(kSelf, nullptr, cue, StepField<float>(step, kStepSpeedOffset, 1.0f));
        if (!blend)
            gpAPIAnimation->AnimCueSetTime(kSelf, nullptr, cue, PickAnimStartTimeFromCursor(step));
    }
    BU_ASSERT(step < kMaxSteps, "the played mask has a bit per step");
    // The bit is set only after PickAnimStartTimeFromCursor has read it. A random start thus
    // applies to the first play of a step, while a replay begins at 0 and does not fire the
    // first-start trigger again.
    const uint32_t bit = 1u << step;
    if ((muiPlayedMask & bit) == 0)
        TriggerHelper::Fire(GetArgs(), Step(step), kStepOnFirstStartOffset);
    muiPlayedMask |= bit;
    // A new animation is running, so a following step that starts after an end has to wait again.
    mucFlags &= ~kFlagEnded;
}

float AnimatedObject::PickAnimStartTimeFromCursor(uint32_t step)
{
    if (step >= muiStepCount)
        return 0.0f;
    // Leaves just the last kfResumeBeforeEnd of the animation to play, enough to reach its final
    // pose and raise its end.
    if ((mucFlags & kFlagResuming) != 0)
        return mTree.GetDuration(GameplayObjHelper::kMainCue) - kfResumeBeforeEnd;
    if (StepField<uint32_t>(step, kStepRandomStartOffset, 0) == 0 || (muiPlayedMask & (1u << step)) != 0)
        return 0.0f;
    // A draw of 16384 with a duration of 4 gives 16384 * 4 * 3.0518499e-5, which is about 2, half
    // way in.
    const float r = static_cast<float>(MathUtil::smRandGen.Rand());
    return r * mTree.GetDuration(GameplayObjHelper::kMainCue) * kfAnimatedObjDrawScale;
}

void AnimatedObject::HandleAnimEnd(AnimCueEnd_MsgData&)
{
    // A cursor of 0 means that no step has started or that the sequence was rewound; the end of an
    // animation still running then changes nothing.
    if (muiAnimCursor == 0 || GetCurrentState(kExecutingSlot) != STATE_ACTIVE)
        return;
    const uint32_t ended = muiAnimCursor - 1;
    // The resumed step has ended too: a next step that waits for an end
    // starts now instead of waiting for one that never comes.
    if ((mucFlags & kFlagResuming) != 0) {
        mucFlags &= ~kFlagResuming;
        mucFlags |= kFlagEnded;
        GameplayObjHelper::PostToSelf(kMsgNextStep);
    } else {
        // Remembered beyond this call, so that a later activation can start a step that waits for
        // an end without waiting.
        mucFlags |= kFlagEnded;
        // A waiting step takes precedence over the end mode: even after a step set to
        // END_DEACTIVATE the sequence goes on instead of switching off.
        if ((mucFlags & kFlagWaiting) != 0) {
            GameplayObjHelper::PostToSelf(kMsgNextStep);
        } else {
            switch (StepField<uint32_t>(ended, kStepEndModeOffset, END_DEACTIVATE)) {
            case END_DEACTIVATE:
                GameplayObjHelper::PostToSelf(kMsgDeactivate);
                break;
            case END_NEXT:
                GameplayObjHelper::PostToSelf(kMsgNextStep);
                break;
            case END_REPLAY:
                GameplayObjHelper::PostToSelf(kMsgReplay);
                break;
            default:
                break;
            }
        }
    }
    // The index was taken before any follow-up could move the cursor, so the trigger belongs to
    // the step that ended.
    TriggerHelper::Fire(GetArgs(), Step(ended), kStepOnEndOffset);
}

// A bit list starting with 0 leaves the collisions as they are.
void AnimatedObject::ActivateCols(bool on)
{
    if (gpAPIPhysic == nullptr || gpAPIPhysic->ColPrimGetNb(kSelf, nullptr) == 0)
        return;
    const BaseArgs* args = GetArgs();
    uint32_t flags = kDefaultCollisionFlags;
    // Custom flags replace the default ones, which are used only when the record does not ask for
    // its own.
    if (Field<uint32_t>(kCustomCollisionFlagsOffset, 0) != 0 &&
        !GameplayObjHelper::FlagsFromBits(*args, GameplayObjHelper::ValuesAt(*args, kCollisionFlagBitsOffset), flags))
        return;
    SetAllObjColPrimData data{};
    // All primitive flags are listed for removal and bit 0 is added back only when switching on.
    // The collision flags are the same in both directions.
    data.primFlagsAdd = on ? 1 : 0;
    data.primFlagsRemove = 0xFFFFFFFFu;
    data.collisionFlagsObjAdd = flags;
    const auto& names = GameplayObjHelper::ValuesAt(*args, kCollisionPrimsOffset);
    const unsigned count = names.GetCount(*args);
    // An empty list of names means the whole object; otherwise only the named primitives change
    // and the rest keep their state.
    if (count == 0) {
        PhysicUtil::SetAllObjColPrim(kSelf, nullptr, &data);
        return;
    }
    for (unsigned i = 0; i < count; ++i)
        PhysicUtil::SetObjColPrim(kSelf, nullptr, gpAPIPhysic->ColPrimFindIndexFromCRC(kSelf, nullptr, names.Get(i)),
                                  &data);
}

void AnimatedObject::ActivateFX(bool on)
{
    // The sound stops now, while the effects end later, when the posted message reaches
    // EffectsOff.
    if (!on) {
        GameplayObjHelper::StopSoundAtOnce(muiSound);
        // UpdateActive tests this handle before it sends the speed to the audio, so clearing it
        // ends those updates as well.
        muiSound = kInvalidAudioHandle;
        GameplayObjHelper::PostToSelf(kMsgEffectsOff);
        return;
    }
    const GameObjHandle self = GLAPIGameObj::GetGameObj(kSelf, nullptr);
    // Comes before the tests below, so an object without arguments for effects or without a buffer
    // still goes through the sound start.
    muiSound = AudioUtil::TriggerAudioEventByName(Field<uint32_t>(kSoundEventOffset, GameplayObjHelper::kNoName), self,
                                                  AudioUtil::kWholeObjectKey);
    const BaseArgs* args = GetArgs();
    if (args == nullptr || mpFxHandles == nullptr)
        return;
    const auto& effects = GLArgBlockArray<BaseArgs>::At(*args, kEffectsOffset);
    // The same count sized mpFxHandles in the constructor, so one index serves both the records
    // and the handles.
    const uint32_t count = EffectCount();
    for (uint32_t i = 0; i < count; ++i) {
        const BaseArgs* effect = effects.Get(i);
        AnimEventFXUtil::FXUtilStartFXParams params;
        params.muiObject = self;
        params.muiEffect = GLAPIGameObj::FindGameObjFromCRC(
            GAMEOBJ_ALL, effect->ReadField<uint32_t>(kEffectTemplateOffset, GameplayObjHelper::kNoName));
        // The starter gets the slot's address, and EffectsOff later finds the effect there. The
        // slot lives in mpBuffer, which must not move or be freed while a start is pending.
        params.mphResult = &mpFxHandles[i];
        params.mucFirst = 1;
        params.muiBone =
            gpAPI3dObj != nullptr
                ? gpAPI3dObj->FindBoneIndexFromCRC(
                      kSelf, nullptr, effect->ReadField<uint32_t>(kEffectBoneOffset, GameplayObjHelper::kNoName))
                : GLAPI3dObj::kNoBone;
        AnimEventFXUtil::StartFxEventThreadSafe(params);
    }
}

void AnimatedObject::EffectsOff()
{
    const uint32_t count = mpFxHandles != nullptr ? EffectCount() : 0;
    for (uint32_t i = 0; i < count; ++i) {
        const GameObjHandle effect = mpFxHandles[i];
        // Emptied before the effect is handled, so a second message does not stop the same effect
        // twice.
        mpFxHandles[i] = kNoGameObjHandle;
        // An effect may have been killed by other means since it started, and its handle is then
        // only forgotten.
        if (effect == kNoGameObjHandle || GLAPIGameObj::IsKilled(effect, nullptr))
            continue;
        // An emitter is asked by message to deactivate and is not killed here; any other object is
        // killed outright.
        if (GLAPIGameObj::GetType(effect, nullptr) == GAMEOBJ_EMITTER) {
            if (gpAPILogic != nullptr)
                gpAPILogic->PostMessage(effect, nullptr, kMsgDeactivate, nullptr, 0, ENGINE_STATE_CURRENT_PHASE);
        } else {
            GLAPIGameObj::Kill(effect, nullptr);
        }
    }
}

// Leaves the cursor and the flags alone, so the next activation goes on with the following step:
// after step 1 of a sequence the cursor is 2 and step 2 starts.
void AnimatedObject::Deactivate()
{
    ActivateFX(false);
    GLAPIGameObj::Activate(kSelf, nullptr, TriggerHelper::kDeactivate);
    SetNextState(STATE_IDLE, kExecutingSlot);
}

uint32_t AnimatedObject::HandleMessage(uint32_t id, void* data)
{
    switch (id) {
    case kMsgAnimEnd:
        if (data != nullptr)
            HandleAnimEnd(*static_cast<AnimCueEnd_MsgData*>(data));
        return 1;
    // Activation from outside and the object's own next-step message share one path, so each
    // activation of a running object also advances the sequence by a step.
    case kMsgActivate:
    case kMsgNextStep:
        AnimCursorUpdate();
        return 1;
    case kMsgReplay:
        // The cursor already points past the step to replay and does not move. At 0 there is no
        // step to repeat.
        if (muiAnimCursor != 0)
            PlayAnimation(muiAnimCursor - 1);
        return 1;
    case kMsgDeactivate:
        Deactivate();
        return 1;
    case kMsgCollisionsOn:
        ActivateCols(true);
        return 1;
    case kMsgCollisionsOff:
        ActivateCols(false);
        return 1;
    case kMsgEffectsOff:
        EffectsOff();
        return 1;
    case GameplayObjHelper::kMsgPostRespawn:
        GameplayObjHelper::ApplyAutoDeactivationFix();
        return 1;
    default:
        return BaseLogic::HandleMessage(id, data);
    }
}

uint32_t AnimatedObject::HandleAction(const ActionContext* context)
{
    switch (TriggerHelper::ActionId(context)) {
    case kActionRewind:
        // Moves only the cursor: the running animation continues, and the played mask stays, so
        // first-start triggers do not fire a second time.
        muiAnimCursor = 0;
        return 1;
    case kActionNextStep:
        AnimCursorUpdate();
        return 1;
    case kActionDeactivate:
        Deactivate();
        return 1;
    case kActionSpeed: {
        // The field comes as raw bits, and the copy reads them as a float without converting the
        // number: 0x3F800000 becomes 1.0. A missing field gives 0 and thus a speed of 0.
        const uint32_t bits = TriggerHelper::ActionField(context, kActionSpeedValueOffset, 0);
        float speed = 0.0f;
        static_assert(sizeof(speed) == sizeof(bits));
        std::memcpy(&speed, &bits, sizeof(speed));
        if (gpAPIAnimation != nullptr)
            gpAPIAnimation->AnimCueSetSpeed(kSelf, nullptr, GameplayObjHelper::MainCue(), speed);
        return 1;
    }
    case kActionPause:
        if (mTree.GetPlaying(GameplayObjHelper::kMainCue) != kNoResourceHandle && gpAPIAnimation != nullptr)
            gpAPIAnimation->AnimCuePause(kSelf, nullptr, GameplayObjHelper::MainCue(), true);
        return 1;
    default:
        return BaseLogic::HandleAction(context);
    }
}

void AnimatedObject::EnterActive(uint32_t)
{
    // Completes the start that AnimCursorUpdate put off while the object was not active.
    if ((mucFlags & kFlagStartOnActive) != 0) {
        AnimCursorUpdate();
        mucFlags &= ~kFlagStartOnActive;
    }
    if (Field<uint32_t>(kDistanceUpdateOffset, 0) != 0)
        SetDistanceUpdate();
}

// Distances grow with the radius of the bounding sphere, so a large object passes each stage
// farther away than a small one. A radius of 2 puts the first curve's points at 100, 140 and 200
// and the second's at 30, 50 and 100. Without the 3D interface the radius stays 0 and so does
// every distance.
void AnimatedObject::SetDistanceUpdate()
{
    BUVector3 centre(0.0f, 0.0f, 0.0f);
    float r = 0.0f;
    if (gpAPI3dObj != nullptr)
        gpAPI3dObj->GetBSphere(kSelf, nullptr, &centre, &r);
    UpdateFrequencyParams frequency;
    frequency.curves[0] = {UpdateFrequencyCurve::kTag,
                           sizeof(UpdateFrequencyCurve),
                           50.0f * r,
                           0.0f,
                           70.0f * r,
                           0.05f,
                           100.0f * r,
                           0.1f,
                           0.0f};
    frequency.curves[1] = {UpdateFrequencyCurve::kTag,
                           sizeof(UpdateFrequencyCurve),
                           15.0f * r,
                           0.05f,
                           25.0f * r,
                           0.15f,
                           50.0f * r,
                           0.3f,
                           0.0f};
    if (gpAPILogic != nullptr)
        gpAPILogic->SetUpdateFrequency(kSelf, nullptr, frequency);
    if (gpAPIAnimation != nullptr)
        gpAPIAnimation->UpdateFrequencySetParams(kSelf, nullptr, frequency);
    if (GLAPIGameObj::HasPhysic(kSelf, nullptr) && gpAPIPhysic != nullptr) {
        // Uses the middle distances of the two curves above, so a change to those curves should be
        // carried over here.
        const PSUpdateFrequencyParams physics{70.0f * r, 25.0f * r};
        gpAPIPhysic->SetPSUpdateFrequency(kSelf, nullptr, physics);
    }
}

void AnimatedObject::UpdateActive(float dt)
{
    if (mhSpline == kNoGameObjHandle || gpAPIBSpline == nullptr)
        return;
    mfTravelDistance += dt * Field<float>(kSplineSpeedOffset, 0.0f);
    // The overshoot is dropped: a distance of 10.2 on a spline of length 10 starts over at 0, not
    // at 0.2.
    if (mfTravelDistance > mfSplineLength)
        mfTravelDistance = 0.0f;
    BUVector3 position, tangent;
    gpAPIBSpline->GetPosAtDistance(mhSpline, nullptr, mfTravelDistance, &position, &tangent, &mSplineCursor);
    if (muiSound != kInvalidAudioHandle && gpAPIAudio2 != nullptr) {
        BUVector3 right, up, at, current;
        // The current position must be read before SetPos below, since the speed is the step from
        // here to the new point divided by dt. A move of 0.5 in 0.1 gives 5.
        GLAPIGameObj::GetPos(kSelf, nullptr, &right, &up, &at, &current);
        const BUVector3 d(position.x - current.x, position.y - current.y, position.z - current.z);
        const float lengthSq = d.x * d.x + d.y * d.y + d.z * d.z;
        // The test on dt also keeps the division away from zero.
        const float speed =
            lengthSq > kfAnimatedObjMinMove && dt > kfAnimatedObjMinMove ? std::sqrt(lengthSq) / dt : 0.0f;
        constexpr uint32_t kRtpcCurve = 4;
        gpAPIAudio2->SetRTPCValue(kSelf, nullptr, AudioUtil::kWholeObjectKey, Field<uint32_t>(kSpeedRtpcOffset, 0),
                                  speed, 0.0f, ADMapCurve(kRtpcCurve));
    }
    if (Field<uint32_t>(kOrientOnSplineOffset, 0) == 0) {
        GLAPIGameObj::SetPos(kSelf, nullptr, nullptr, nullptr, &position);
        return;
    }
    BXMatrix3 frame;
    // The Y axis is only the wanted up. On a slope the frame's own up differs from it, so up and
    // at are both read back from the frame.
    frame.FromAtAndWantedUp(BXVector3(tangent.x, tangent.y, tangent.z), BXVector3(0.0f, 1.0f, 0.0f));
    const BXVector3 up = frame.GetUp();
    const BXVector3 at = frame.GetAt();
    const BUVector3 upOut(up.x, up.y, up.z), atOut(at.x, at.y, at.z);
    GLAPIGameObj::SetPos(kSelf, nullptr, &upOut, &atOut, &position);
}
