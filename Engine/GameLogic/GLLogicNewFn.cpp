/*
 * Allocates and frees raw bytes for logic objects, and hands keyed state-array requests on to the
 * logic manager, answering null while no manager exists.
 */
#include "Engine/GameLogic/GLLogicNewFn.h"

#include <new>

#include "Engine/GameLogic/GLLogicMgr.h"
#include "Engine/Multithread/MTThreadMgr.h"

GLNewFn_t gNewFn = nullptr;
GLNewStateArrayFn_t gNewStateArrayFn = nullptr;
GLDeleteFn_t gDeleteFn = nullptr;

void* LogicNewFn(uint32_t size)
{
    // The allocation reads the calling thread's heap stack.
    MTThreadMgr::GetThreadData();
    return new (std::nothrow) uint8_t[size];
}

void* LogicNewStateArrayFn(uint32_t size, uint32_t key)
{
    if (gpLogicMgrPtr == nullptr)
        return nullptr;
    return gpLogicMgrPtr->NewStateArray(size, key);
}

void LogicDeleteFn(void* memory)
{
    // The array type must match LogicNewFn's; no destructor runs here.
    delete[] static_cast<uint8_t*>(memory);
}
