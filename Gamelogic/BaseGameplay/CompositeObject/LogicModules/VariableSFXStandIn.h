// Stand-in: the looping sound whose game parameter follows a value, until
// game audio lands. It keeps its set-up, whether it plays and the last
// parameter value, and plays nothing.
#pragma once

#include <cstdint>

#include "Engine/GameObj/GameObjHandle.h"

class VariableSFXStandIn {
public:
    struct Data {
        uint32_t muiBone = 0;
        uint32_t muiStartEvent = 0;
        uint32_t muiStopEvent = 0;
        uint32_t muiParameter = 0;
        GameObjHandle mhOwner = kNoGameObjHandle;
    };

    void SetSFXData(const Data& data) { mData = data; }
    void Start()
    {
        mbPlaying = true;
        ++muiStarts;
    }
    void Stop() { mbPlaying = false; }
    void UpdateVariable(float value)
    {
        mfValue = value;
        ++muiUpdates;
    }

    const Data& GetData() const { return mData; }
    bool IsPlaying() const { return mbPlaying; }
    uint32_t GetStartCount() const { return muiStarts; }
    uint32_t GetUpdateCount() const { return muiUpdates; }
    float GetValue() const { return mfValue; }

private:
    Data mData;
    bool mbPlaying = false;
    uint32_t muiStarts = 0;
    uint32_t muiUpdates = 0;
    float mfValue = 0.0f;
};
