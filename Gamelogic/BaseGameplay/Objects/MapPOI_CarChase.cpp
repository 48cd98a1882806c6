/*
 * Drives the point's own icon from waypoint to waypoint on top of the inherited touch game. The
 * active state moves the car and decides the end: a detected car wins, and running out of
 * waypoints loses. Entering idle puts the car back at the place Init stored.
 */
#include "Gamelogic/BaseGameplay/Objects/MapPOI_CarChase.h"

#include "BaseUtils/Debug/BUAssert.h"
#include "Engine/GameLogic/BaseArgs.h"
#include "Engine/GameLogic/GLArgArray.h"
#include "Gamelogic/Main/GLInstanciate.h"

namespace {

constexpr uint32_t kCarChaseCurrentSlot = BaseObject::kExecutingSlot;

} // namespace

BaseObject* GLInstanciateMapPOI_CarChase(const BaseArgs* args, uint32_t* first, uint32_t* second)
{
    return GLInstanciate<MapPOI_CarChase>(args, first, second);
}

MapPOI_CarChase::MapPOI_CarChase(const BaseArgs* args) : MapPOI_ClickSequence(args) {}

void MapPOI_CarChase::Init()
{
    MapPOI_ClickSequence::Init();
    mCar.InitFromHandle(mIcon.GetHandle());
    mvCarStart = mCar.GetPos();
}

uint32_t MapPOI_CarChase::WaypointCount() const
{
    const BaseArgs* args = GetArgs();
    return args != nullptr ? GLArgArray<uint32_t>::At(*args, kArgWaypoints).GetCount(*args) : 0;
}

// Back at the start, with no drive running: the first update starts the
// drive to waypoint 1.
void MapPOI_CarChase::EnterIdle(uint32_t previous)
{
    MapPOI_ClickSequence::EnterIdle(previous);
    mucWaypoint = 0;
    mCar.SetFlags(0);
    mCar.AnimSetTiming(0.0f, 0.0f);
    mCar.SetPos(mvCarStart);
}

void MapPOI_CarChase::UpdateActive(float dt)
{
    MapPOI_ClickSequence::UpdateActive(dt);
    mCar.AnimUpdate(dt);
    // Tested before the end of the leg, so a catch in the same update as the last arrival still
    // wins.
    if (mbDetected) {
        SetNextState(STATE_WIN, kCarChaseCurrentSlot);
        return;
    }
    if (mCar.GetTime() <= mCar.GetDuration())
        return;
    // With 3 waypoints the legs lead to 1 and 2, and the third expiry gives 3 >= 3 and loses.
    // Waypoint 0 is not driven to.
    ++mucWaypoint;
    if (mucWaypoint >= WaypointCount()) {
        SetNextState(STATE_LOSE, kCarChaseCurrentSlot);
        return;
    }
    BU_ASSERT(GetArgs() != nullptr, "a waypoint without the point's record");
    const BaseArgs& args = *GetArgs();
    HUD waypoint(GLArgArray<uint32_t>::At(args, kArgWaypoints).Get(args, mucWaypoint, kNoName));
    const BXVector2 from = mCar.GetPos();
    const BXVector2 to = waypoint.GetPos();
    // A leg of 30 units at speed 10 takes 3 seconds.
    const float speed = args.ReadField<float>(kArgCarSpeed, 0.0f);
    // A car without speed arrives at once.
    const float time = speed > 0.0f ? (to - from).Length() / speed : 0.0f;
    mCar.SetFlags(0);
    mCar.AnimSetTranslation(from, to, kNoResourceHandle, kNoResourceHandle);
    mCar.AnimSetTiming(time, 0.0f);
    mCar.AnimReset();
}
