#include "Engine/Physic/PSPrimGroup.h"

void PSPrimGroup::DeletePrims()
{
    for (PSObjColPrim* prim : mPrims)
        delete prim;
    mPrims.clear();
}
