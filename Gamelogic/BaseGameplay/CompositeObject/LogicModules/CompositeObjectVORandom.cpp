/*
 * Keeps a list of up to kMaxVOs prepared voice lines and hands them to VOManager, either at random
 * from a timed state or by index on request. The constructor resolves the speaker and bone, then
 * copies them into each line built from the arguments. STATE_ACTIVE makes the timed attempts,
 * while actions start or stop it, play one line or replace the whole list. Random picks share
 * miLastIndex, which holds the index of the last successful draw.
 */
#include "Gamelogic/BaseGameplay/CompositeObject/LogicModules/CompositeObjectVORandom.h"

#include "Engine/GameLogic/GLAPI3dObj.h"
#include "Engine/GameLogic/GLAPIGameObj.h"
#include "Engine/GameLogic/GLArgBlockArray.h"
#include "Engine/GameObj/GOGameObjMgrBC.h"
#include "Engine/GameObj/GameObjectTypes.h"
#include "Gamelogic/API/GLActionArgs.h"
#include "Gamelogic/BaseGameplay/CompositeObject/CompositeObjectModuleInfo.h"
#include "Gamelogic/Common/Audio/VO/VOManager.h"
#include "Gamelogic/Common/Base/ActionContext.h"
#include "Gamelogic/Main/Math/MathUtil.h"
#include "Gamelogic/Main/SelfHandle.h"

namespace {

using Args = CompositeObjectVORandom::Args;
using Cue = CompositeObjectVORandom::Cue;
using ActionArray = GLArgBlockArray<GLActionArgs>;
constexpr uint32_t kNoName = 0xFFFFFFFFu;
// A 15-bit draw scaled into [0, 1).
constexpr float kDrawScale = 3.05185e-5f;

// Returns null when the cue is too short to hold the array. Otherwise the result points into the
// cue itself, so it is valid only as long as the cue's memory is.
const ActionArray* ActionsAt(const Cue& cue, size_t offset)
{
    if (!cue.Covers(offset, sizeof(ActionArray)))
        return nullptr;
    return reinterpret_cast<const ActionArray*>(reinterpret_cast<const uint8_t*>(&cue) + offset);
}

} // namespace

uint32_t CompositeObjectVORandomCreate(uint8_t* buffer, const BaseArgs* args)
{
    return CompositeObjectCreate<CompositeObjectVORandom, Args>(buffer, args);
}

CompositeObjectVORandom::CompositeObjectVORandom(const Args* args)
    : CompositeObjectBaseModule(STATE_COUNT, 1), mpArgs(args)
{
    SetStateFn(STATE_ACTIVE, static_cast<StepFn>(&CompositeObjectVORandom::UpdateActive),
               static_cast<TransitionFn>(&CompositeObjectVORandom::EnterActive), nullptr, nullptr, nullptr, nullptr,
               BaseObjectStateEntry::kNoParent);
    // Word gives 0, not kNoName, when there are no arguments, so the next line tests mpArgs as
    // well before it searches by name.
    const uint32_t speaker = Word(kArgSpeaker);
    mhSpeaker = speaker != kNoName && mpArgs != nullptr ? GLAPIGameObj::FindGameObjFromCRC(GAMEOBJ_ALL, speaker)
                                                        : GLAPIGameObj::GetGameObj(kSelf, nullptr);
    const uint32_t bone = mpArgs != nullptr ? Word(kArgBone) : kNoName;
    if (bone != kNoName)
        muiBone = gpAPI3dObj->FindBoneIndexFromCRC(mhSpeaker, nullptr, bone);
    // The speaker and bone must be settled by now, because BuildVOs copies both into each line and
    // later changes would not reach the list.
    if (mpArgs != nullptr && mpArgs->Covers(kArgCues, sizeof(CueArray)))
        BuildVOs(*mpArgs, *reinterpret_cast<const CueArray*>(reinterpret_cast<const uint8_t*>(mpArgs) + kArgCues));
    SetNextState(STATE_IDLE, 0);
}

float CompositeObjectVORandom::Float(size_t offset) const
{
    return mpArgs != nullptr ? mpArgs->ReadField<float>(offset, 0.0f) : 0.0f;
}

uint32_t CompositeObjectVORandom::Word(size_t offset) const
{
    return mpArgs != nullptr ? mpArgs->ReadField<uint32_t>(offset, 0) : 0;
}

void CompositeObjectVORandom::BuildVOs(const BaseArgs& record, const CueArray& array)
{
    const unsigned count = array.GetCount(record);
    muiVOCount = 0;
    // Cues beyond the first kMaxVOs are dropped: with 20 cues, the last 4 never enter the list.
    for (unsigned i = 0; i < count && muiVOCount < kMaxVOs; ++i) {
        const Cue* cue = array.Get(i);
        // Kept as fields: the line is built (class, type, time) when scheduled.
        VO& vo = maVOs[muiVOCount++];
        // Slots are reused when kActionSetCues rebuilds the list, so each is reset first to keep
        // no values from an earlier line.
        vo = VO();
        vo.muiEvent = cue->ReadField<uint32_t>(Cue::kEventId, 0);
        vo.mhSpeaker = mhSpeaker;
        vo.muiValue = muiBone;
        // The line keeps pointers into record, which must therefore outlive the list. For
        // kActionSetCues that record is the action itself.
        vo.mpActionRecord = cue;
        vo.mpStartActions = ActionsAt(*cue, Cue::kStartActions);
        vo.mpEndActions = ActionsAt(*cue, Cue::kEndActions);
    }
}

void CompositeObjectVORandom::Schedule(const VO& vo)
{
    VOManager::ScheduleVO(vo.muiEvent, vo.mhSpeaker, vo.muiValue, vo.mhSecond, vo.mpActionRecord, vo.mpStartActions,
                          vo.mpEndActions);
}

void CompositeObjectVORandom::OnModuleRegistered()
{
    // A missing argument block reads as 0 here, which leaves the module idle until kActionStart.
    if (Word(kArgActiveAtStart) != 0)
        SetNextState(STATE_ACTIVE, 0);
}

void CompositeObjectVORandom::EnterActive(uint32_t)
{
    // A zero timer makes the first update after entry try a line at once instead of waiting a full
    // interval.
    mfTimer = 0.0f;
}

void CompositeObjectVORandom::UpdateActive(float dt)
{
    mfTimer -= dt;
    if (mfTimer > 0.0f)
        return;
    RandGen& rand = MathUtil::smRandGen;
    const float fraction = static_cast<float>(rand.Rand()) * kDrawScale;
    // The chance passes when it is at least the draw. With a chance of 0.25, a draw of 4096 gives
    // about 0.125 and passes, while 16384 gives about 0.5 and fails.
    if (!(Float(kArgChance) < fraction) && muiVOCount != 0) {
        int32_t index = static_cast<int32_t>(rand.Rand() % muiVOCount);
        // A list of one line skips this, since no other index could be drawn.
        if (Word(kArgAllowRepeats) == 0 && muiVOCount > 1) {
            for (uint32_t i = 0; i < kMaxRedraws && index == miLastIndex; ++i)
                index = static_cast<int32_t>(rand.Rand() % muiVOCount);
            if (index == miLastIndex)
                ++index;
        }
        // Stepping on by one can pass the end: with 4 lines and a last index of 3, index becomes 4
        // and this attempt stays silent. Storing 4 then leaves all four lines open to the next
        // draw.
        if (index < static_cast<int32_t>(muiVOCount))
            Schedule(maVOs[index]);
        miLastIndex = index;
    }
    // The wait restarts after each attempt, including those that failed the chance or found an
    // empty list.
    mfTimer = Float(kArgInterval);
}

uint32_t CompositeObjectVORandom::HandleAction(const ActionContext* context)
{
    if (context == nullptr || context->mpAction == nullptr)
        return CompositeObjectBaseModule::HandleAction(context);
    const BaseArgs& action = *context->mpAction;
    switch (action.muiTypeId) {
    case kActionStart:
        SetNextState(STATE_ACTIVE, 0);
        return 1;
    case kActionStop:
        SetNextState(STATE_IDLE, 0);
        return 1;
    case kActionPlayIndex: {
        // A short record reads as an index past the list.
        const uint32_t index = action.ReadField<uint32_t>(kActionPayload, kMaxVOs);
        // Works in either state and leaves miLastIndex and the timer alone, so a requested line
        // does not affect the random picks.
        if (index < muiVOCount)
            Schedule(maVOs[index]);
        return 1;
    }
    case kActionSetCues:
        if (action.Covers(kActionPayload, sizeof(CueArray)))
            BuildVOs(action,
                     *reinterpret_cast<const CueArray*>(reinterpret_cast<const uint8_t*>(&action) + kActionPayload));
        else
            muiVOCount = 0;
        // If the module is active, the next update draws from the new list at once. The state
        // itself is not changed, so an idle module stays idle.
        mfTimer = 0.0f;
        return 1;
    default:
        return CompositeObjectBaseModule::HandleAction(context);
    }
}
