// Stand-in: the graphics manager's clip lock and main clip-tree node, which
// render-camera mask changes of game objects use, until the renderer lands.
#pragma once

class BUCriticalSection;
class GRClipTreeNode;

class GRGraphicsClipStandIn {
public:
    static BUCriticalSection& GetClipLock();
    static GRClipTreeNode& GetMainClipNode();
};
