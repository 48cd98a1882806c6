/*
 * Keeps the record's address as an integer in thread-local storage; the record itself is neither
 * owned nor freed here.
 */
#include "BaseUtils/Multithread/3ds/BUThreadDataMgrImp.h"

#include <cstdint>

nn::os::ThreadLocalStorage BUThreadDataMgrImp::mValue;

void BUThreadDataMgrImp::SetTlsValue(void* value)
{
    mValue.SetValue(reinterpret_cast<uintptr_t>(value));
}

void* BUThreadDataMgrImp::GetTlsValue()
{
    return reinterpret_cast<void*>(mValue.GetValue());
}
