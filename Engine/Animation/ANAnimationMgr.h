// Stand-in: the animation manager until animation lands.
#pragma once

class ANAnimationMgr {
public:
    ANAnimationMgr();
    ~ANAnimationMgr();

    bool Init();
};

extern ANAnimationMgr* gpAnimationMgrPtr;
