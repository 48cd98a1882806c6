// Stand-in: the animation manager until animation lands.
#pragma once

class ANAnimationMgr {
public:
    ANAnimationMgr();
    ~ANAnimationMgr();

    bool Init();

    // Open and close the animation work of a frame around the 3D-object
    // update. The stand-in only tracks whether a frame is open.
    static void AnimUpdateStart(float step);
    static void AnimUpdateEnd();

    static bool smbStandInFrameOpen;
    static float smfStandInFrameStep;
};

extern ANAnimationMgr* gpAnimationMgrPtr;
