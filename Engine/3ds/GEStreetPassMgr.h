// Stand-in: the pass-by message manager until pass-by messages land. It
// starts no thread.
#pragma once

class GEStreetPassMgr {
public:
    GEStreetPassMgr();
    virtual ~GEStreetPassMgr();

    void Init();
    void Terminate();
};

extern GEStreetPassMgr* gpStreetPassMgrPtr;
