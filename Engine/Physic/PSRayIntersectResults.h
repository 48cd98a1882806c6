// What a ray met.
#pragma once

enum RayIntersectResults_e { RAY_NO_HIT = 0, RAY_HIT_ENVIRONMENT = 1, RAY_HIT_OBJECT = 2 };
