// A projected decal as a package's decal set holds it.
#pragma once

#include "Engine/Graphics/FX/GRProjectedDecalBC.h"

class GRProjectedDecal final : public GRProjectedDecalBC {};
