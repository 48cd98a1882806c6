// The engine's own Engine and String families of the engine API, published
// for a test that runs without a logic manager (which would publish them):
// the frame step, the single-threaded flag and the name hash that game code
// reads through them. The tables they replace come back when it goes.
#pragma once

#include "Engine/GameLogic/GLAPIEngine.h"
#include "Engine/GameLogic/GLAPIString.h"

class EngineFamilies {
public:
    EngineFamilies() : mpSavedEngine(gpAPIEngine), mpSavedString(gpAPIString)
    {
        mEngine.Init();
        mString.Init();
        gpAPIEngine = mEngine.GetAPI();
        gpAPIString = mString.GetAPI();
    }
    ~EngineFamilies()
    {
        gpAPIEngine = mpSavedEngine;
        gpAPIString = mpSavedString;
    }
    EngineFamilies(const EngineFamilies&) = delete;
    EngineFamilies& operator=(const EngineFamilies&) = delete;

private:
    APIEngine* mpSavedEngine;
    APIString* mpSavedString;
    GLAPIEngine mEngine;
    GLAPIString mString;
};
