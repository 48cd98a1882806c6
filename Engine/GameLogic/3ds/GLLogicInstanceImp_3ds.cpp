#include "Engine/GameLogic/3ds/GLLogicInstanceImp.h"

#include "Engine/Resources/RZLogicCode.h"
#include "Gamelogic/Main/GLLogicRegistry.h"

void GLLogicInstanceImp::Constructor()
{
    const GLInstanciateFn factory = GLGetLogicFn(mpCode->GetClassName());
    if (factory == nullptr)
        return;
    // Scratch words the factories write and nobody reads.
    uint32_t first = 0;
    uint32_t second = 0;
    mpLogic = factory(GetInitArgs(), &first, &second);
}
