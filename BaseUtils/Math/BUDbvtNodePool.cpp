/*
 * Serves new and delete of the tree nodes from one static pool.
 */
#include "BaseUtils/Math/BUDbvtNodePool.h"

#include "BaseUtils/Containers/BUPool.h"
#include "BaseUtils/Math/BUDbvtNode.h"

BUPool<BUDbvtNode<void>, 16, false> BUDbvtNodePool::sPool;

void BUDbvtNodePool::StaticInit()
{
    sPool.StaticInit(BUPoolPageSizesOf("BUDbvtNodePool", 16));
}

// Because this is noexcept, a null result skips construction and the new expression itself yields
// null.
void* BUDbvtNodePool::operator new(std::size_t) noexcept
{
    return sPool.Alloc();
}

void BUDbvtNodePool::operator delete(void* node) noexcept
{
    sPool.Free(node);
}
