#include "support/TestLogicClasses.h"

#include <mutex>

#include "BaseUtils/BUCRC.h"
#include "Gamelogic/Main/GLLogicRegistry.h"

namespace {

struct TestClass {
    uint32_t muiId;
    GLInstanciateFn mFactory;
};

std::mutex sLock; // the classes and their count
TestClass sClasses[TestLogicClasses::kMaxClasses];
uint32_t suiCount = 0;

// The registry's class id, computed here: classes are added before any logic
// manager publishes the engine API.
uint32_t ClassId(const char* className)
{
    return BUCRCGenerate(className, GLLogicRegistry::kMaxNameLength);
}

} // namespace

namespace TestLogicClasses {

bool Add(const char* className, GLInstanciateFn factory)
{
    // Written only when it changes: logic threads of a running test read it.
    if (gGetLogicFn != &Find)
        gGetLogicFn = &Find;
    std::lock_guard hold(sLock);
    if (suiCount == kMaxClasses)
        return false;
    sClasses[suiCount++] = {ClassId(className), factory};
    return true;
}

void Clear()
{
    std::lock_guard hold(sLock);
    suiCount = 0;
}

GLInstanciateFn Find(const char* className)
{
    if (GLInstanciateFn factory = GLGetLogicFn(className))
        return factory;
    const uint32_t id = ClassId(className);
    std::lock_guard hold(sLock);
    for (uint32_t i = 0; i < suiCount; ++i) {
        if (sClasses[i].muiId == id)
            return sClasses[i].mFactory;
    }
    return nullptr;
}

} // namespace TestLogicClasses
