// Stand-in: the physics manager until physics lands.
#pragma once

class PSPhysicMgr {
public:
    PSPhysicMgr();
    ~PSPhysicMgr();

    bool Init();
    void Update(float step);
};

extern PSPhysicMgr* gpPhysicMgrPtr;
