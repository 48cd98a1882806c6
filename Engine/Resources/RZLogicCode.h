// The code of one logic class as a resource (type 1), from the class's pool.
//
//   RZLogicCode* code = new RZLogicCode(nameCRC);      // a library record
//   GLInstanciateFn factory = gGetLogicFn(code->GetClassName());
#pragma once

#include <cstddef>

#include "BaseUtils/Containers/BUPool.h"
#include "Engine/Resources/3ds/RZLogicCodeImp.h"

class RZLogicCode : public RZLogicCodeImp {
public:
    explicit RZLogicCode(unsigned int nameCRC) : RZLogicCodeImp(nameCRC) {}
    // A logic-code resource made in code rather than read from a library:
    // unnamed, it takes its handle slot at once.
    explicit RZLogicCode(const char* className);

    static BUPool<RZLogicCode, 16> sPool;
    // Gives the pool its pages once, whoever asks first.
    static void StaticInit();
    static void* operator new(size_t) noexcept;
    static void operator delete(void* object) { sPool.Free(object); }
};
