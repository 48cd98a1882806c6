// Stand-in: the audio occlusion manager until the audio layer lands. It has
// no destructor to run: termination only clears its pointer. It keeps the
// list of active occlusion maps (the environments' maps link in and out as
// their packages activate them; main thread) and the changed mark.
#pragma once

class ADOcclusionMapBC;

class ADAudioOcclusionMgr {
public:
    ADAudioOcclusionMgr();

    // The newest map goes to the head; a map already listed stays where it is.
    void AddMap(ADOcclusionMapBC* map);
    // A map not in the list is ignored.
    void RemoveMap(ADOcclusionMapBC* map);
    ADOcclusionMapBC* GetFirstMap() const { return mpFirstMap; }
    // A material's flags changed: every listener node is tested again.
    void MarkChanged() { mbChanged = true; }
    bool IsChanged() const { return mbChanged; }

    void SetReverbCollisionFlags(unsigned flags) { muiReverbCollisionFlags = flags; }
    unsigned GetReverbCollisionFlags() const { return muiReverbCollisionFlags; }

    float mfZoneDistanceMax = 0.0f;

private:
    unsigned muiReverbCollisionFlags = 0;
    ADOcclusionMapBC* mpFirstMap = nullptr;
    bool mbChanged = false;
};

extern ADAudioOcclusionMgr* gpAudioOcclusionMgrPtr;
