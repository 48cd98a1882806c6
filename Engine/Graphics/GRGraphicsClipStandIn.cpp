/*
 * Hands every caller the same lock and the same node. As function-local statics they are ready
 * even when asked for during static initialisation.
 */
#include "Engine/Graphics/GRGraphicsClipStandIn.h"

#include "BaseUtils/Multithread/BUCriticalSection.h"
#include "Engine/Graphics/GRClipTreeNodeStandIn.h"

BUCriticalSection& GRGraphicsClipStandIn::GetClipLock()
{
    static BUCriticalSection sLock;
    return sLock;
}

GRClipTreeNode& GRGraphicsClipStandIn::GetMainClipNode()
{
    static GRClipTreeNode sNode;
    return sNode;
}
