#include "Engine/Physic/PSRayIntersectionOut.h"

#include "Engine/Physic/PSPhysicRecord.h"

// primitive is left as it is: it is written with every hit.
PSRayIntersectionOut::PSRayIntersectionOut()
    : tag(PSPhysicRecord::kRayIntersectionOut), size(sizeof(PSRayIntersectionOut)), point(0.0f, 0.0f, 0.0f),
      normal(0.0f, 0.0f, -1.0f), object(kNoObject), fraction(0.0f), collisionFlags(0), result(kResultNone), padding{},
      environment(kNoEnvironment), materialIndex(kNoMaterial), requestNumber(0), triangle(nullptr), userWord0(0),
      userWord1(0)
{}
