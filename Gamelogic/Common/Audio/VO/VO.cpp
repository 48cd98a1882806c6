/*
 * Builds a voice-over line, plays it and stops it. Init fills in the line's data, looks the event
 * up to get its class and type, and stamps the level time. Play later fires the start actions,
 * triggers the sound and tells the second object, while Skip ends the line early and fires the end
 * actions. A line is plain data that gets copied, so the audio handle and the skipped flag belong
 * to the copy on which Play or Skip ran.
 */
#include "Gamelogic/Common/Audio/VO/VO.h"

#include "Engine/GEEngineStates.h"
#include "Engine/GameLogic/BaseArgs.h"
#include "Engine/GameLogic/GLAPIAudio2.h"
#include "Engine/GameLogic/GLAPIGameObj.h"
#include "Engine/GameLogic/GLAPILogic.h"
#include "Engine/GameLogic/GLAPIResource.h"
#include "Engine/GameLogic/GLArgArray.h"
#include "Engine/GameLogic/GLArgBlockArray.h"
#include "Engine/Resources/CMResourceTypes.h"
#include "Gamelogic/Common/Audio/AudioUtil.h"
#include "Gamelogic/Common/Audio/VO/VOClassAndTypeMapper.h"
#include "Gamelogic/Common/Base/ActionContext.h"
#include "Gamelogic/Common/Base/TriggerDebugInfo.h"
#include "Gamelogic/Common/Base/TriggerUtil.h"
#include "Gamelogic/Common/Util/PlayerData.h"
#include "Gamelogic/Common/Util/TimeStamp.h"

namespace {

constexpr float kSecondsPerHour = TimeStamp::kSecondsPerMinute * TimeStamp::kMinutesPerHour;
constexpr float kNoFade = 0.0f;
constexpr uint32_t kNoPostFlags = 0;
constexpr uint32_t kNotSaved = 0;
constexpr ADAPIStopHandleType kStopAtOnce = static_cast<ADAPIStopHandleType>(1);

// Gives no handle when the resource API is missing or there is no event, so callers need to test
// only the handle.
ResourceHandle FindEvent(uint32_t nameHash)
{
    if (gpAPIResource == nullptr || nameHash == VO::kNoEvent)
        return kNoResourceHandle;
    return gpAPIResource->FindResourceFromCRC(CM_RESOURCE_AUDIO_EVENT, nameHash);
}

bool IsAlive(GameObjHandle object)
{
    return object != kNoGameObjHandle && !GLAPIGameObj::IsKilled(object, nullptr);
}

// Without a target or the logic API the message is dropped silently, so a line with no second
// object needs no test at the call.
void PostTo(GameObjHandle target, uint32_t id, const void* data, uint32_t size)
{
    if (gpAPILogic != nullptr && target != kNoGameObjHandle)
        gpAPILogic->PostMessage(target, nullptr, id, data, size, ENGINE_STATE_CURRENT_PHASE);
}

// A list given but holding nothing inside its record counts as none.
const GLArgBlockArray<GLActionArgs>* NonEmpty(const BaseArgs* record, const GLArgBlockArray<GLActionArgs>* list)
{
    return record != nullptr && list != nullptr && list->GetCount(*record) != 0 ? list : nullptr;
}

} // namespace

VO::VO(uint32_t event, GameObjHandle speaker, uint32_t value, GameObjHandle second, const BaseArgs* record,
       const GLArgBlockArray<GLActionArgs>* start, const GLArgBlockArray<GLActionArgs>* end)
{
    Init(event, speaker, value, second, record, start, end);
}

VO::VO(const GLArgArray<uint32_t>& variations, const BaseArgs& variationRecord, GameObjHandle speaker, uint32_t value,
       GameObjHandle second, const BaseArgs* record, const GLArgBlockArray<GLActionArgs>* start,
       const GLArgBlockArray<GLActionArgs>* end)
{
    if (variations.GetCount(variationRecord) == 0)
        return;
    Init(SelectVariation(speaker, variations, variationRecord), speaker, value, second, record, start, end);
}

float VO::LevelTime()
{
    const TimeStamp::Clock& now = TimeStamp::smLevelTime;
    return static_cast<float>(now.muiHours) * kSecondsPerHour +
           static_cast<float>(now.muiMinutes) * TimeStamp::kSecondsPerMinute + now.mfSeconds;
}

void VO::Init(uint32_t event, GameObjHandle speaker, uint32_t value, GameObjHandle second, const BaseArgs* record,
              const GLArgBlockArray<GLActionArgs>* start, const GLArgBlockArray<GLActionArgs>* end)
{
    mhAudio = kInvalidAudioHandle;
    muiEvent = event;
    mhSpeaker = speaker;
    muiValue = value;
    mhSecond = second;
    mpActionRecord = record;
    mpStartActions = start;
    mpEndActions = end;
    meClass = Enums::VOPRIORITYCLASS_0;
    meType = Enums::VOPRIORITYTYPE_0;
    mucUnused = 0;
    // A line without an event keeps the speaker and actions set above, and Play can still fire its
    // start actions before it returns false.
    if (event == kNoEvent)
        return;
    const ResourceHandle resource = FindEvent(event);
    if (resource == kNoResourceHandle)
        return;
    VOClassAndTypeMapper::GetVOClassAndType(resource, meClass, meType);
    // The player's lines go to the hero whatever speaker was given; this happens before
    // scheduling, so they also wait in the hero's list.
    if (meClass == Enums::VOPRIORITYCLASS_PLAYER)
        mhSpeaker = PlayerData::smPlayerInfo.mhHero;
    mfScheduledTime = LevelTime();
    mpStartActions = NonEmpty(record, start);
    mpEndActions = NonEmpty(record, end);
}

uint32_t VO::SelectVariation(GameObjHandle speaker, const GLArgArray<uint32_t>& variations, const BaseArgs& record)
{
    uint32_t index = 0;
    if (gpAPILogic != nullptr)
        gpAPILogic->SendMessage(speaker, nullptr, kMsgSelectVariation, &index);
    // The bound check covers whatever index the speaker writes: in a list of three, 2 picks the
    // last event and 3 gives kNoEvent.
    return index < variations.GetCount(record) ? variations.Get(index) : kNoEvent;
}

void VO::FireActions(const GLArgBlockArray<GLActionArgs>* list) const
{
    if (list == nullptr || mpActionRecord == nullptr)
        return;
    ActionContext context(mhSpeaker, kNotSaved);
    TriggerUtil::SendActions(*mpActionRecord, *list, &context, TriggerDebugInfo{});
}

void VO::FireStartActions() const
{
    FireActions(mpStartActions);
}

void VO::FireEndActions() const
{
    FireActions(mpEndActions);
}

bool VO::Play(GameObjHandle owner)
{
    // Start actions fire before the sound is tried, so they run even for a line that then fails to
    // play.
    if (IsAlive(mhSpeaker))
        FireStartActions();
    if (muiEvent == kNoEvent)
        return false;
    const ResourceHandle resource = FindEvent(muiEvent);
    AudioHandle sound = kInvalidAudioHandle;
    // The speaker is tested again, as the start actions may have run since the first test.
    if (IsAlive(mhSpeaker) && resource != kNoResourceHandle && gpAPIAudio2 != nullptr) {
        sound = gpAPIAudio2->TriggerEvent(mhSpeaker, nullptr, muiValue, resource, owner, nullptr, kNoPostFlags);
        AudioUtil::ApplyLoadTimePauseRule(sound, resource);
    }
    mhAudio = sound;
    if (mhAudio == kInvalidAudioHandle)
        return false;
    PostTo(mhSecond, kMsgStarted, &muiEvent, sizeof(muiEvent));
    return true;
}

void VO::Skip()
{
    if (IsSkipped())
        return;
    // Set before anything else, so that a second Skip on this copy returns early and nothing is
    // told or fired twice.
    muiFlags |= kFlagSkipped;
    if (mhAudio != kInvalidAudioHandle && gpAPIAudio2 != nullptr)
        gpAPIAudio2->StopHandle(kStopAtOnce, mhAudio, kNoFade, AD_CURVE_CONSTANT);
    mhAudio = kInvalidAudioHandle;
    // The second object is told even when no sound was playing; the end actions need a living
    // speaker.
    if (muiEvent != kNoEvent)
        PostTo(mhSecond, kMsgSkipped, &muiEvent, sizeof(muiEvent));
    if (IsAlive(mhSpeaker))
        FireEndActions();
}
