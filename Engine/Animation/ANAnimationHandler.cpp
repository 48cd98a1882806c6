#include "Engine/Animation/ANAnimationHandler.h"

void ANAnimationHandler::PrePhysicUpdate(float)
{
    ++muiStandInPrePhysicUpdates;
}

void ANAnimationHandler::PostPhysicUpdate(float)
{
    ++muiStandInPostPhysicUpdates;
}
