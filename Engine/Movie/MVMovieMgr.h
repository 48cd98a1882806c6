// Stand-in: the movie manager until movies land. The engine leaves
// gpMovieMgr null meanwhile, the state of a failed allocation: movies off.
#pragma once

class MVMovieMgr {
public:
    MVMovieMgr();
    ~MVMovieMgr();

    bool Init();
    void Update(float scaledFrameTime);
};

extern MVMovieMgr* gpMovieMgr;
