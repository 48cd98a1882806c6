// A web line as the rest of the engine holds it.
#pragma once

#include "Engine/Graphics/FX/3ds/GRWebImp.h"

class GRWeb final : public GRWebImp {};
