// Stand-in: the audio occlusion manager until the audio layer lands. It has
// no destructor to run: termination only clears its pointer.
#pragma once

class ADAudioOcclusionMgr {
public:
    ADAudioOcclusionMgr();

    float mfZoneDistanceMax = 0.0f;
};

extern ADAudioOcclusionMgr* gpAudioOcclusionMgrPtr;
