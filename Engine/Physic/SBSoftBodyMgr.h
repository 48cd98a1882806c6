// Stand-in: the soft-body manager until physics lands. It holds an array
// that it may own; destruction frees it when owned.
#pragma once

#include <cstdint>

class GOGameObj;

class SBSoftBodyMgr {
public:
    SBSoftBodyMgr();
    ~SBSoftBodyMgr();

    // Removes every spring system attached to the object.
    void RemoveAllSpringSystemsOfGO(GOGameObj* object);

private:
    bool mbOwnsArray = false;
    void* mpArray = nullptr;
    uint32_t muiCount = 0;
};

extern SBSoftBodyMgr* gpSoftBodyMgrPtr;
