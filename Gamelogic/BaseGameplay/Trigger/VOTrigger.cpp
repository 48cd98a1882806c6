/*
 * Schedules a VO event when an action asks for it, subject to a chance and a cooldown. Play makes
 * the draw, looks up speaker and bone, hands the event to VOManager and then clears mbReady for a
 * random time. The timer's message or a level respawn sets mbReady again, and until then play
 * actions return 0. There are no states, so everything is driven by actions and messages.
 */
#include "Gamelogic/BaseGameplay/Trigger/VOTrigger.h"

#include <bit>

#include "Engine/GameLogic/GLAPI3dObj.h"
#include "Engine/GameLogic/GLAPIGameObj.h"
#include "Engine/GameObj/GOTimer.h"
#include "Gamelogic/BaseGameplay/Trigger/TriggerHelper.h"
#include "Gamelogic/Common/Audio/VO/VOManager.h"
#include "Gamelogic/Main/GLInstanciate.h"

namespace {

constexpr uint32_t kStateCount = 0;
constexpr float kNever = 0.0f;
constexpr float kAlways = 1.0f;

} // namespace

BaseObject* GLInstanciateVOTrigger(const BaseArgs* args, uint32_t* first, uint32_t* second)
{
    return GLInstanciate<VOTrigger>(args, first, second);
}

VOTrigger::VOTrigger(const BaseArgs* args) : BaseLogic(kStateCount, args)
{
    GLAPIGameObj::AddGroupMask(TriggerHelper::kSelf, nullptr, TriggerHelper::kGroupLevelRespawn);
}

void VOTrigger::PostInit()
{
    // The timer is created only for a positive maximum cooldown, which is why the respawn branch
    // repeats this test before it touches muiTimer.
    if (Arg(kMaxCooldownOffset) > 0.0f)
        muiTimer = GLAPIGameObj::TimerCreate(TriggerHelper::kSelf, nullptr, kTimerValue);
}

uint32_t VOTrigger::HandleAction(const ActionContext* context)
{
    switch (TriggerHelper::ActionId(context)) {
    case kActionPlay:
        // Not handled while cooling down or switched off.
        if (!mbReady || !GLAPIGameObj::IsActive(TriggerHelper::kSelf, nullptr))
            return 0;
        Play();
        return 1;
    case kActionConsumed:
        return 1;
    default:
        return BaseLogic::HandleAction(context);
    }
}

uint32_t VOTrigger::HandleMessage(uint32_t id, void* data)
{
    switch (id) {
    case GOTimer::kMsgTimerFired:
        mbReady = true;
        // Ends the timer after one shot; Play starts it again for the next cooldown.
        if (data != nullptr)
            static_cast<GOTimer::Message*>(data)->reply = GOTimer::kReplyStop;
        return 1;
    case TriggerHelper::kMsgLevelRespawn:
        if (Arg(kMaxCooldownOffset) > 0.0f) {
            GLAPIGameObj::TimerReset(muiTimer);
            GLAPIGameObj::TimerStop(muiTimer);
        }
        mbReady = true;
        return BaseLogic::HandleMessage(id, data);
    default:
        return BaseLogic::HandleMessage(id, data);
    }
}

void VOTrigger::Play()
{
    const BaseArgs* args = GetArgs();
    if (args == nullptr)
        return;
    const float chance = Arg(kChanceOffset);
    // Zero needs its own test, since a draw of exactly 0 would not exceed it and would play. With
    // a chance of 0.25 a draw of 0.2 goes on, while 0.3 returns below without starting a cooldown.
    if (chance == kNever)
        return;
    if (chance != kAlways && TriggerHelper::RandRange(0.0f, kAlways) > chance)
        return;
    const uint32_t speakerName = args->ReadField<uint32_t>(kSpeakerOffset, TriggerHelper::kNoName);
    const GameObjHandle speaker = speakerName != TriggerHelper::kNoName
                                      ? GLAPIGameObj::FindGameObjFromCRC(GAMEOBJ_ALL, speakerName)
                                      : kNoGameObjHandle;
    const uint32_t boneName = args->ReadField<uint32_t>(kBoneOffset, TriggerHelper::kNoName);
    // Stays at the whole-object key unless a speaker was found and a bone is named, as the bone is
    // looked up on the speaker.
    uint32_t bone = VO::kWholeObjectKey;
    if (speaker != kNoGameObjHandle && boneName != TriggerHelper::kNoName)
        bone = GLAPI3dObj::FindBoneIndexFromCRC(speaker, nullptr, boneName);
    VOManager::ScheduleVO(VO(args->ReadField<uint32_t>(kEventOffset, 0), speaker, bone,
                             GLAPIGameObj::GetGameObj(TriggerHelper::kSelf, nullptr)));

    const float maxCooldown = Arg(kMaxCooldownOffset);
    // Compares bit patterns as signed integers, which orders non-negative floats as their values
    // do: 1.0 is 0x3F800000 and 2.0 is 0x40000000. At or below the threshold mbReady stays set, so
    // the next play need not wait.
    if (std::bit_cast<int32_t>(maxCooldown) <= std::bit_cast<int32_t>(kCooldownThresholdBits))
        return;
    const float cooldown = TriggerHelper::RandRange(Arg(kMinCooldownOffset), maxCooldown);
    GLAPIGameObj::TimerSetInterval(muiTimer, cooldown);
    GLAPIGameObj::TimerStart(muiTimer);
    mbReady = false;
}

float VOTrigger::Arg(size_t offset) const
{
    const BaseArgs* args = GetArgs();
    return args != nullptr ? args->ReadField<float>(offset, 0.0f) : 0.0f;
}
