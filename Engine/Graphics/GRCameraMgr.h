// Stand-in: the render-camera manager until visibility lands.
#pragma once

class GRCameraMgr {
public:
    GRCameraMgr();
    ~GRCameraMgr();

    void FreeCameras(bool all);
};

extern GRCameraMgr* gpCameraMgrPtr;
