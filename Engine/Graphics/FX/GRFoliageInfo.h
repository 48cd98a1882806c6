// A foliage set as packages and environments hold it.
#pragma once

#include "Engine/Graphics/FX/GRFoliageInfoBC.h"

class GRFoliageInfo final : public GRFoliageInfoBC {};
