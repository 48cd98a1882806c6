// Stand-in: the ray-cast manager until physics lands.
#pragma once

class PSRaycastMgrBC {
public:
    PSRaycastMgrBC();
    ~PSRaycastMgrBC();

    void LaunchRaycastJobs();
};

extern PSRaycastMgrBC* gpRaycastMgrPtr;
