#include "Engine/Physic/PSCollidable.h"

PSCollidable::PSCollidable(Kind kind) : mKind(kind)
{
}

void PSCollidable::SetRegistered(bool registered)
{
    if (registered)
        AddEntityFlags(kEntityRegistered);
    else
        RemoveEntityFlags(kEntityRegistered);
}
