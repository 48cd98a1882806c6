// The calling thread's data record, kept in one thread-local storage slot.
#pragma once

#include <nn/os.h>

class BUThreadDataMgrImp {
public:
    static void SetTlsValue(void* value);
    // Null on a thread that never set its record.
    static void* GetTlsValue();

private:
    static nn::os::ThreadLocalStorage mValue;
};
