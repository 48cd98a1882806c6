// Stand-in: the audio occlusion manager until the audio layer lands. It has
// no destructor to run: termination only clears its pointer.
#pragma once

class ADAudioOcclusionMgr {
public:
    ADAudioOcclusionMgr();

    void SetReverbCollisionFlags(unsigned flags) { muiReverbCollisionFlags = flags; }
    unsigned GetReverbCollisionFlags() const { return muiReverbCollisionFlags; }

    float mfZoneDistanceMax = 0.0f;

private:
    unsigned muiReverbCollisionFlags = 0;
};

extern ADAudioOcclusionMgr* gpAudioOcclusionMgrPtr;
