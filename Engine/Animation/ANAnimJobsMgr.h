// Stand-in: the animation jobs' storage until animation lands. The engine
// manager runs no constructor on it and only publishes its address.
#pragma once

class ANAnimJobsMgr {
    unsigned char mData[16];
};

extern ANAnimJobsMgr* gpAnimJobsMgrPtr;
