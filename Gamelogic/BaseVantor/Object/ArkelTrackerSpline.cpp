/*
 * Keeps the class-wide list of spline handles, filled by PostInit and emptied again by the
 * destructors. Readers use the public array directly and must not rely on its order, since a
 * removal moves the last entry forward.
 */
#include "Gamelogic/BaseVantor/Object/ArkelTrackerSpline.h"

#include <algorithm>

#include "Engine/GameLogic/GLAPIGameObj.h"
#include "Engine/GameObj/GOGameObjMgrBC.h"
#include "Gamelogic/Main/GLInstanciate.h"
#include "Gamelogic/Main/SelfHandle.h"

namespace {

constexpr uint32_t kStateCount = 0;

} // namespace

StaticArray<GameObjHandle, ArkelTrackerSpline::kuiMaxSplines> ArkelTrackerSpline::smSplineArray;

BaseObject* GLInstanciateArkelTrackerSpline(const BaseArgs* args, uint32_t* first, uint32_t* second)
{
    return GLInstanciate<ArkelTrackerSpline>(args, first, second);
}

ArkelTrackerSpline::ArkelTrackerSpline(const BaseArgs* args)
    : BaseLogic(kStateCount, args), mhSelf(GLAPIGameObj::GetGameObj(kSelf, nullptr))
{}

ArkelTrackerSpline::~ArkelTrackerSpline()
{
    UnregisterSpline(mhSelf);
}

void ArkelTrackerSpline::PostInit()
{
    RegisterSpline(mhSelf);
}

void ArkelTrackerSpline::RegisterSpline(GameObjHandle spline)
{
    // A 65th spline is dropped silently; its later removal then finds nothing. The search keeps
    // handles unique, so one erase is enough to forget a spline.
    if (smSplineArray.IsFull() || std::find(smSplineArray.begin(), smSplineArray.end(), spline) != smSplineArray.end())
        return;
    smSplineArray.PushBack(spline);
}

void ArkelTrackerSpline::UnregisterSpline(GameObjHandle spline)
{
    smSplineArray.EraseFirstUnordered(spline);
}
