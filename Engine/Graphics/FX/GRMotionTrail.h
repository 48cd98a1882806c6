// A motion trail as the rest of the engine holds it.
#pragma once

#include "Engine/Graphics/FX/3ds/GRMotionTrailImp.h"

class GRMotionTrail : public GRMotionTrailImp {};
