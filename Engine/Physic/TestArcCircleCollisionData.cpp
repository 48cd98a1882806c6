/*
 * Fills arc query and answer records with their starting values, tagging each with its kind and
 * byte size. The input's normal-y window of 0 to 0 is empty, so no face is passed over by default.
 */
#include "Engine/Physic/PSPhysicRecord.h"
#include "Engine/Physic/TestArcCircleCollisionInputData.h"
#include "Engine/Physic/TestArcCircleCollisionOutputData.h"

// The object masks start at 0: an arc whose caller sets none tests no objects.
TestArcCircleCollisionInputData::TestArcCircleCollisionInputData()
    : tag(PSPhysicRecord::kArcCircleCollisionInput), size(sizeof(TestArcCircleCollisionInputData)),
      centre(0.0f, 0.0f, 0.0f), pointA(0.0f, -1.0f, 0.0f), pointB(0.0f, 0.0f, 1.0f), radius(0.0f), envMask(0xFFFFFFFFu),
      envExclusionMask(0), normalYLow(0.0f), normalYHigh(0.0f), objectMask(0), objectDisableMask(0),
      objectExclusionMask(0)
{}

// A radius of 2 starts the distance at 2.0001, so a touch exactly on the circle still measures
// nearer.
TestArcCircleCollisionOutputData::TestArcCircleCollisionOutputData(float radius)
    : tag(PSPhysicRecord::kArcCircleCollisionOutput), size(sizeof(TestArcCircleCollisionOutputData)),
      point(0.0f, 0.0f, 0.0f), normal(0.0f, 1.0f, 0.0f), distance(radius + kNoTouchMargin), collisionFlags(0),
      environment(kNoEnvironment), materialIndex(kNoMaterial), triangle(nullptr)
{}
