#include "Engine/Physic/PSPrimGroup.h"

void PSPrimGroup::DeletePrims()
{
    for (PSRigidBodyPrim* prim : mPrims)
        delete prim;
    mPrims.clear();
}
