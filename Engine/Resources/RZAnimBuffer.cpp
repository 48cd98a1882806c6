/*
 * Frees key-frame blocks: the destructor releases one buffer's data, and DestroyList follows the
 * links.
 */
#include "Engine/Resources/RZAnimBuffer.h"

#include "Engine/Resources/RZResourceDiscardable.h"

BUPool<RZAnimBuffer, 16> RZAnimBuffer::sPool;

RZAnimBuffer::~RZAnimBuffer()
{
    RZResourceDiscardable::FreeData(mpData);
}

void RZAnimBuffer::DestroyList(RZAnimBuffer* first)
{
    while (first != nullptr) {
        // The link lies inside the buffer, so it is read before the delete.
        RZAnimBuffer* next = first->mpNext;
        delete first;
        first = next;
    }
}
