// Stand-in: a sound emitter of a game object (the record that ties an audio
// object to the object under a key, optionally at a bone) until the audio
// layer lands. The entry holds a reference on its audio object.
// The audio object's fields that follow the game object (bone index,
// position, orientation, previous position, change bits) are kept on the
// record itself, and stopping the sounds is counted.
#pragma once

#include <atomic>
#include <cstdint>

#include "BaseUtils/Math/BUVector3.h"

class ADAudioObject;
class GOGameObj;

class ADAudioObjectByBone {
public:
    static constexpr uint8_t kNoBone = 255;
    // Change bits raised when the emitter moved or turned.
    static constexpr uint32_t kChangedPosition = 0x4;
    static constexpr uint32_t kChangedOrientation = 0x8;

    // A key argument that matches every entry.
    static constexpr uint32_t kAnyKey = 255;

    ADAudioObjectByBone() = default;
    ~ADAudioObjectByBone();
    ADAudioObjectByBone(const ADAudioObjectByBone&) = delete;
    ADAudioObjectByBone& operator=(const ADAudioObjectByBone&) = delete;

    // Appends the emitter to the object's list and makes the object its owner.
    void AttachTo(GOGameObj& object);
    // Stops every sound of the audio object.
    void StopAll();
    // Null detaches the audio object from its game object.
    void SetGameObjOwner(GOGameObj* owner) { mpOwner = owner; }
    GOGameObj* GetGameObjOwner() const { return mpOwner; }

    // Sounds stopped through StopAll, by every emitter.
    static unsigned GetStopCount() { return smuiStopCount.load(); }

    // Whether a key argument (kAnyKey for any) names this entry.
    bool MatchesKey(uint32_t wanted) const { return wanted == kAnyKey || wanted == key; }

    uint32_t key = 0;
    // The entry's own reference; null for an entry without an audio object.
    ADAudioObject* audioObject = nullptr;
    uint8_t boneIndex = kNoBone;
    BUVector3 position{0.0f, 0.0f, 0.0f};
    BUVector3 orientation{0.0f, 0.0f, 0.0f};
    BUVector3 previousPosition{0.0f, 0.0f, 0.0f};
    uint32_t changeFlags = 0;
    ADAudioObjectByBone* prev = nullptr;
    ADAudioObjectByBone* next = nullptr;

private:
    GOGameObj* mpOwner = nullptr;
    static std::atomic<unsigned> smuiStopCount;
};
