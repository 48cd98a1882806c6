#include "Engine/Resources/RZRefResourceArrayRef.h"

#include <new>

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
    if (miUsers.fetch_sub(1) == 1)
        mArray.UnresolveCRC(false);
    ReleaseHold();
}

void RZRefResourceArrayRef::ReleaseHold()
{
    if (miHolds.fetch_sub(1) == 1)
        delete this;
}
