// Payload of the answer to a filed ray: the result record followed at once
// by the query as it was filed.
#pragma once

#include <cstddef>

#include "Engine/Physic/PSRayIntersectionIn.h"
#include "Engine/Physic/PSRayIntersectionOut.h"

struct PSDelayedRayAnswer {
    PSRayIntersectionOut result;
    PSRayIntersectionIn query;
};

static_assert(offsetof(PSDelayedRayAnswer, query) == sizeof(PSRayIntersectionOut));
