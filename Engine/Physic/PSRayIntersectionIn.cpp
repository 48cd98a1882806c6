#include "Engine/Physic/PSRayIntersectionIn.h"

#include "Engine/Physic/PSPhysicRecord.h"

// reserved is left as it is: nothing reads it.
PSRayIntersectionIn::PSRayIntersectionIn()
    : tag(PSPhysicRecord::kRayIntersectionIn), size(sizeof(PSRayIntersectionIn)), start(0.0f, 0.0f, 0.0f),
      rayVector(0.0f, 0.0f, 1.0f), radius(0.0f), flags(0), objectMask(0), environmentMask(0), objectDisableMask(0),
      objectExclusionMask(0), ignoredObject(kNoObject), environmentExclusionMask(0), requester(kCallingObject),
      userWord0(0), userWord1(0)
{}
