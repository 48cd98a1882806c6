// A foliage object as a foliage set holds it.
#pragma once

#include "Engine/Graphics/FX/3ds/GRFoliageImp.h"

class GRFoliage final : public GRFoliageImp {};
