/*
 * Moves a point along a spline object once per step. SetParams takes the caller's settings;
 * PreUpdate advances the stored fraction and refreshes the position and direction that GetParams
 * hands out.
 */
#include "Engine/Physic/PSBSplineMove.h"

#include <algorithm>
#include <cmath>

#include "Engine/GameObj/GOGameObjMgr.h"
#include "Engine/GameObj/GOSpline.h"

void PSBSplineMove::SetParams(const void* params)
{
    PSBSplineMoveParams record;
    if (params != nullptr)
        ReadRecord(params, record);
    // Copied field by field so that the position and direction last computed survive new settings.
    mParams.spline = record.spline;
    mParams.speed = record.speed;
    mParams.fraction = record.fraction;
    mParams.flags = record.flags;
}

// A spline of length 0 holds the module at its start point.
void PSBSplineMove::PreUpdate(float step)
{
    if (gpGameObjMgrPtr == nullptr)
        return;
    GOGameObj* object = gpGameObjMgrPtr->GetObj(mParams.spline, nullptr, nullptr, GAMEOBJ_SPLINE, false, false);
    if (object == nullptr || object->type != GAMEOBJ_SPLINE)
        return;
    GOSpline& spline = *static_cast<GOSpline*>(object);
    const float length = spline.length;
    float distance = 0.0f;
    if (length > 0.0f) {
        // At fraction 0.9 of length 10, speed 4 and step 0.5 give 9 + 2 = 11, which loops to 1 or
        // is clamped to 10.
        distance = mParams.fraction * length + mParams.speed * step;
        if (mParams.flags & PSBSplineMoveParams::kFlagLoop) {
            distance = std::fmod(distance, length);
            // fmod keeps the sign of the distance, so moving backwards to -1 on length 10 must
            // become 9.
            if (distance < 0.0f)
                distance += length;
        } else {
            distance = std::clamp(distance, 0.0f, length);
        }
    }
    mParams.fraction = length > 0.0f ? std::min(distance / length, 1.0f) : 0.0f;
    spline.GetPosAbsolute(distance, &mParams.position, &mParams.direction, nullptr);
}
