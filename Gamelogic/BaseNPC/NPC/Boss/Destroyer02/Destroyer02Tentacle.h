// The bone chain of one tentacle of the second destroyer: one node per bone,
// built once from the bones' world positions after load. The boss relaxes
// such chains so that they bend like a body that follows its pinned ends.
#pragma once

#include <cstdint>

#include "Engine/GameObj/GameObjHandle.h"
#include "Gamelogic/Main/Math/BXVector3.h"

struct Destroyer02ChainNode {
    uint32_t muiBone = 0;
    BXVector3 mPosition;
    // Position in the frame of the previous bone (the object's for the
    // first) when the chain was built.
    BXVector3 mLocalOffset;
    BXVector3 mPreviousPosition;
    BXVector3 mVelocity;
    BXVector3 mCorrection;
    // Length of the segment to the next node.
    float mfRestLength = 0.0f;
    float mfCorrectionCount = 0.0f;
    // Follows its bone; never moved by the relaxation.
    uint8_t mbPinned = 0;
};

class Destroyer02Tentacle {
public:
    static constexpr uint32_t kBoneCount = 13;
    static constexpr uint32_t kBoneNames[kBoneCount] = {0x5A06023D, 0xC30F5387, 0xB4086311, 0x2A6CF6B2, 0x5D6BC624,
                                                        0xC462979E, 0xB365A708, 0x23DABA99, 0x54DD8A0F, 0x341A03EA,
                                                        0x431D337C, 0xDA1462C6, 0xAD135250};

    Destroyer02Tentacle() = default;
    ~Destroyer02Tentacle();
    Destroyer02Tentacle(const Destroyer02Tentacle&) = delete;
    Destroyer02Tentacle& operator=(const Destroyer02Tentacle&) = delete;

    // Builds the chain from the tentacle's bones: both nodes at each end are
    // pinned, and each rest length is the built distance to the next node.
    // Built again, the chain keeps its nodes.
    void Initialize(GameObjHandle tentacle);
    void Free();

    // Pins the first two and the last two nodes of a chain.
    static void PinEnds(Destroyer02ChainNode* nodes, uint32_t count);

    GameObjHandle GetObject() const { return mhObject; }
    uint32_t GetNodeCount() const { return muiNodeCount; }
    Destroyer02ChainNode* GetNodes() { return mpNodes; }
    const Destroyer02ChainNode& GetNode(uint32_t i) const;

private:
    GameObjHandle mhObject = kNoGameObjHandle;
    uint32_t muiBoneCount = 0;
    uint32_t muiNodeCapacity = 0;
    uint32_t muiNodeCount = 0;
    Destroyer02ChainNode* mpNodes = nullptr;
};
