#include "Engine/Resources/RZLogicCode.h"

BUPool<RZLogicCode, 16> RZLogicCode::sPool;

RZLogicCode::RZLogicCode(const char* className) : RZLogicCodeImp(kUnnamed, true)
{
    SetClassName(className, kNameSize);
}

void RZLogicCode::StaticInit()
{
    static const bool sbReady = (sPool.StaticInit(BUPoolPageSizesOf("RZLogicCode", 16)), true);
    static_cast<void>(sbReady);
}

// Logic code may be made before any resource manager exists (the logic
// runtime's own tests), so the pool is readied on first use too.
void* RZLogicCode::operator new(size_t) noexcept
{
    StaticInit();
    return sPool.Alloc();
}
