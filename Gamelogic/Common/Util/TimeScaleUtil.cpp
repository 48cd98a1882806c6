/*
 * Applies one of three steps to an object and, on request, to its direct children: set a scale,
 * cut loose from the engine's scale, or undo both. The public methods differ only in the step and
 * the scale they hand to ForObjAndChildren, which does the walking. The physics calls are made
 * only for objects that report physics.
 */
#include "Gamelogic/Common/Util/TimeScaleUtil.h"

#include "Engine/GameLogic/GLAPIGameObj.h"
#include "Engine/GameLogic/GLAPIPhysic.h"

namespace {

void SetScale(GameObjHandle obj, float scale)
{
    gpAPIGameObj->SetTimeScale(obj, nullptr, scale);
    if (gpAPIGameObj->HasPhysic(obj, nullptr))
        gpAPIPhysic->SetPhysicTimeScale(obj, nullptr, scale);
}

// The scale is unused; the parameter is there so that the function fits ObjFn.
void SetUnscaled(GameObjHandle obj, float)
{
    gpAPIGameObj->SetScaleWithEngine(obj, nullptr, false);
    if (gpAPIGameObj->HasPhysic(obj, nullptr))
        gpAPIPhysic->AddFlags(obj, nullptr, TimeScaleUtil::kPhysicFlagUnscaled);
}

// Undoes SetScale and SetUnscaled alike, so a caller need not know which of them was applied.
void Reset(GameObjHandle obj, float)
{
    gpAPIGameObj->SetScaleWithEngine(obj, nullptr, true);
    gpAPIGameObj->SetTimeScale(obj, nullptr, 1.0f);
    if (!gpAPIGameObj->HasPhysic(obj, nullptr))
        return;
    gpAPIPhysic->RemoveFlags(obj, nullptr, TimeScaleUtil::kPhysicFlagUnscaled);
    gpAPIPhysic->SetPhysicTimeScale(obj, nullptr, 1.0f);
}

} // namespace

void TimeScaleUtil::ForObjAndChildren(GameObjHandle obj, float scale, bool children, ObjFn fn)
{
    fn(obj, scale);
    if (!children)
        return;
    // Each child gets the same scale as the object, not one multiplied by it.
    for (GameObjHandle child = gpAPIGameObj->GetChild(obj, nullptr); child != kNoGameObjHandle;
         child = gpAPIGameObj->GetSibling(child, nullptr))
        fn(child, scale);
}

void TimeScaleUtil::SetTimeScaleOneObj(GameObjHandle obj, float scale, bool children)
{
    ForObjAndChildren(obj, scale, children, &SetScale);
}

void TimeScaleUtil::SetUnaffectedByEngineTimeScale(GameObjHandle obj, bool children)
{
    ForObjAndChildren(obj, 1.0f, children, &SetUnscaled);
}

void TimeScaleUtil::ResetTimeScaledObj(GameObjHandle obj, bool children)
{
    ForObjAndChildren(obj, 1.0f, children, &Reset);
}
