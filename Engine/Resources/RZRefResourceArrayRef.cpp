/*
 * Keeps two counts on one shared array: the last user unresolves its records, and the last hold
 * deletes it.
 */
#include "Engine/Resources/RZRefResourceArrayRef.h"

#include <new>

#include "BaseUtils/Debug/BUAssert.h"

RZRefResourceArrayRef* RZRefResourceArrayRef::Create()
{
    return new (std::nothrow) RZRefResourceArrayRef;
}

void RZRefResourceArrayRef::AddRef()
{
    miHolds.fetch_add(1);
    miUsers.fetch_add(1);
}

void RZRefResourceArrayRef::ReleaseRef()
{
    const int32_t users = miUsers.fetch_sub(1);
    BU_ASSERT(users > 0, "array reference released more often than taken");
    // Comes before the hold is dropped, because ReleaseHold may delete this object and the array
    // in it.
    if (users == 1)
        mArray.UnresolveCRC(false);
    ReleaseHold();
}

void RZRefResourceArrayRef::ReleaseHold()
{
    const int32_t holds = miHolds.fetch_sub(1);
    BU_ASSERT(holds > 0, "array reference's hold released more often than taken");
    if (holds == 1)
        delete this;
}
