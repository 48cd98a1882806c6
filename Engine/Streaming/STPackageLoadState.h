// Stand-in: what the streaming worker asks of package loading, until
// package loading lands: whether a package is loading or package loads are
// queued. Background caching waits while either is true.
#pragma once

class STPackageLoadState {
public:
    static bool IsLoadPending();
};
