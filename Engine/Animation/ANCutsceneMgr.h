// Stand-in: the cutscene manager until cutscenes land.
#pragma once

class ANCutsceneMgr {
public:
    ANCutsceneMgr();
    ~ANCutsceneMgr();

    void StopAll();
};

extern ANCutsceneMgr* gpCutsceneMgrPtr;
