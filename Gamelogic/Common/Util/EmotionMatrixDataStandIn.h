// The emotion system's shared record now lives with the emotion system;
// this header only forwards to it for code that still names it here.
#pragma once

#include "Gamelogic/BaseGameplay/EmotionSystem/EmotionMatrixData.h"
