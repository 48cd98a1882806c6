// Handheld part of the foliage manager: nothing of its own.
#pragma once

#include "Engine/Graphics/FX/GRFoliageMgrBC.h"

class GRFoliageMgrImp : public GRFoliageMgrBC {};

// The manager of the running graphics manager; null while there is none.
extern GRFoliageMgrImp* gpFoliageMgrPtr;
