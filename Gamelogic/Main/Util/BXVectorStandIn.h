#pragma once

// Stand-in: the game's 2D and 3D vector types until the game's math library
// provides them; they have the memory layout of the engine's vectors.
#include "BaseUtils/Math/BUVector2.h"
#include "BaseUtils/Math/BUVector3.h"

using BXVector2 = BUVector2;
using BXVector3 = BUVector3;
