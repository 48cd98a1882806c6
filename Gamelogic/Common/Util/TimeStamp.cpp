/*
 * Runs one logic state whose update adds each step to both clocks. The constructor records the
 * object's handle and queues that state, Init zeroes the clocks, and Update then advances the two
 * together.
 */
#include "Gamelogic/Common/Util/TimeStamp.h"

#include "Engine/GameLogic/GLAPIGameObj.h"
#include "Engine/GameObj/GOGameObjMgrBC.h"
#include "Gamelogic/Common/Manager/GameStateManager.h"
#include "Gamelogic/Main/GLInstanciate.h"
#include "Gamelogic/Main/SelfHandle.h"

namespace {

constexpr uint32_t kUpdateState = 0;
constexpr uint32_t kMaxHours = 0xFFFFFFFF;

} // namespace

TimeStamp::Clock TimeStamp::smPlayTime{};
TimeStamp::Clock TimeStamp::smLevelTime{};
bool TimeStamp::smbCalculateTime = true;
GameObjHandle TimeStamp::smhInstance = kNoGameObjHandle;

BaseObject* GLInstanciateTimeStamp(const BaseArgs* args, uint32_t* first, uint32_t* second)
{
    return GLInstanciate<TimeStamp>(args, first, second);
}

void TimeStamp::Clock::Advance(float seconds)
{
    mfSeconds += seconds;
    // A loop, because one step can span several minutes: 50 s plus 75 s gives 125 s, which carries
    // two minutes and leaves 5 s.
    while (mfSeconds >= kSecondsPerMinute) {
        mfSeconds -= kSecondsPerMinute;
        if (++muiMinutes < kMinutesPerHour)
            continue;
        muiMinutes = 0;
        // At the largest hour count the minutes still wrap to 0; only the hours stand still,
        // instead of overflowing to 0.
        if (muiHours < kMaxHours)
            ++muiHours;
    }
}

TimeStamp::TimeStamp(const BaseArgs* args) : BaseLogic(1, args)
{
    smhInstance = GLAPIGameObj::GetGameObj(kSelf, nullptr);
    SetStateFn(kUpdateState, static_cast<StepFn>(&TimeStamp::Update), nullptr, nullptr, nullptr, nullptr, nullptr,
               kNoState);
    SetNextState(kUpdateState, kExecutingSlot);
}

void TimeStamp::Init()
{
    // Keeps the engine's time scale off this object, so that slow motion does not slow the clocks.
    GLAPIGameObj::SetScaleWithEngine(kSelf, nullptr, false);
    smPlayTime = {};
    smLevelTime = {};
}

void TimeStamp::Update(float step)
{
    if (!smbCalculateTime || GameStateManager::IsBusy())
        return;
    smPlayTime.Advance(step);
    smLevelTime.Advance(step);
}
