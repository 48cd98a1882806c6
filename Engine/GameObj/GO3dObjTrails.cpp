// A 3D object's motion trails: one row of the motion-trail manager.
#include <cmath>

#include "Engine/GameObj/GO3dObj.h"
#include "Engine/Graphics/FX/GRMotionTrail.h"
#include "Engine/Graphics/FX/GRMotionTrailMgrBC.h"

void GO3dObj::AddMotionTrails(unsigned count, const GRMotionTrailLoadInfo* infos, GO3dObj* copyFrom)
{
    GRMotionTrailMgrBC* manager = gpMotionTrailMgrPtr;
    if (!manager)
        return;
    // The row is requested once and reused by later calls; it stays kNoSlot if the manager has
    // none to give.
    if (motionTrailHandle == GRMotionTrailMgrBC::kNoSlot)
        motionTrailHandle = manager->Add3dObjHandle(this);
    if (motionTrailHandle == GRMotionTrailMgrBC::kNoSlot)
        return;
    // An explicit copyFrom wins, then an instance falls back to its instanceSource. When either
    // gives a source, count and infos are ignored and its trails are copied.
    GO3dObj* from = copyFrom ? copyFrom : (IsInstance() ? instanceSource : nullptr);
    if (from)
        manager->CopyMotionTrails(motionTrailHandle, from->motionTrailHandle);
    else
        manager->AddMotionTrails(motionTrailHandle, count, infos);
}

void GO3dObj::ReleaseMotionTrails()
{
    if (gpMotionTrailMgrPtr)
        gpMotionTrailMgrPtr->Remove3dObjHandle(motionTrailHandle);
    // Reset even without a manager, so the next AddMotionTrails asks for a new row instead of
    // using a stale handle.
    motionTrailHandle = GRMotionTrailMgrBC::kNoSlot;
}

GRMotionTrail* GO3dObj::GetMotionTrail(unsigned index)
{
    return gpMotionTrailMgrPtr ? gpMotionTrailMgrPtr->GetMotionTrail(motionTrailHandle, index) : nullptr;
}

unsigned GO3dObj::GetMotionTrailCount() const
{
    return gpMotionTrailMgrPtr ? gpMotionTrailMgrPtr->GetMotionTrailCount(motionTrailHandle) : 0;
}

void GO3dObj::SetTrailEnable(bool on, unsigned index)
{
    // Without a manager the request is dropped, not remembered for later; the other trail setters
    // do the same.
    if (gpMotionTrailMgrPtr)
        gpMotionTrailMgrPtr->SetMotionTrailEnable(motionTrailHandle, on, index);
}

void GO3dObj::SetTrailPause(bool on, unsigned index)
{
    if (gpMotionTrailMgrPtr)
        gpMotionTrailMgrPtr->SetMotionTrailPause(motionTrailHandle, on, index);
}

void GO3dObj::SetTrailFollowAnim(bool on, unsigned index)
{
    if (gpMotionTrailMgrPtr)
        gpMotionTrailMgrPtr->SetMotionTrailFollowAnim(motionTrailHandle, on, index);
}

void GO3dObj::SetMotionTrailTimeScale(float scale)
{
    // Zero, negative, infinite and NaN scales are ignored, which leaves the previous scale in
    // force.
    if (gpMotionTrailMgrPtr && std::isfinite(scale) && scale > 0.0f)
        gpMotionTrailMgrPtr->SetMotionTrailsTimeScale(motionTrailHandle, scale);
}

float GO3dObj::GetMotionTrailTimeScale() const
{
    // The 0 returned without a manager is a value SetMotionTrailTimeScale refuses, so passing it
    // back changes nothing.
    return gpMotionTrailMgrPtr ? gpMotionTrailMgrPtr->GetMotionTrailsTimeScale(motionTrailHandle) : 0.0f;
}
