// Stand-in: the soft-body manager until physics lands. It holds an array
// that it may own; destruction frees it when owned.
#pragma once

#include <cstdint>

class SBSoftBodyMgr {
public:
    SBSoftBodyMgr();
    ~SBSoftBodyMgr();

private:
    bool mbOwnsArray = false;
    void* mpArray = nullptr;
    uint32_t muiCount = 0;
};

extern SBSoftBodyMgr* gpSoftBodyMgrPtr;
