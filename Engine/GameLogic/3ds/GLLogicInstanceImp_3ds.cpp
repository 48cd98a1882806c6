/*
 * Creates an instance's logic object with the factory found under its code resource's class name;
 * without a lookup function or a factory, mpLogic stays as it was.
 */
#include "Engine/GameLogic/3ds/GLLogicInstanceImp.h"

#include "Engine/GameLogic/GLLogicFactory.h"
#include "Engine/Resources/RZLogicCode.h"

GLGetLogicFn_t gGetLogicFn = nullptr;

void GLLogicInstanceImp::Constructor()
{
    const GLInstanciateFn factory = gGetLogicFn != nullptr ? gGetLogicFn(mpCode->GetClassName()) : nullptr;
    if (factory == nullptr)
        return;
    // Scratch words the factories write and nobody reads.
    uint32_t first = 0;
    uint32_t second = 0;
    mpLogic = factory(GetInitArgs(), &first, &second);
}
