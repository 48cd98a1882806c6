// A set of nodes (type 39), each with a parameter block and a list of
// transitions carrying two words and a parameter block of their own. Game
// code reads the node records through the engine API.
#pragma once

#include <cstdint>

#include "BaseUtils/Containers/BUPool.h"
#include "Engine/Resources/RZParamBlockTable.h"
#include "Engine/Resources/RZResource.h"

struct BaseArgs;

struct RZSequenceTransition {
    uint32_t mauiWords[2];
    const BaseArgs* mpParams;
};

struct RZSequenceNode {
    uint32_t muiTransitionCount;
    // Null when the node has no transition.
    RZSequenceTransition* mpTransitions;
    const BaseArgs* mpParams;
};

class RZSequence : public RZResource {
    BU_DECLARE_POOL(RZSequence, 16)

public:
    explicit RZSequence(unsigned int nameCRC) : RZResource(CM_RESOURCE_SEQUENCE, nameCRC, false) {}
    ~RZSequence() override { Unload(); }

    // Three sub-chunks: the counts, the parameter blocks, the nodes. A
    // sequence whose counts do not fit the data, or whose nodes hold more
    // transitions than the counts say, stays empty.
    void Load(LDChunk& chunk, BUStream& stream) override;
    void Unload() override;

    // The node records followed by the transitions; null when empty.
    const void* GetData() const { return mpBlock; }
    const RZSequenceNode* GetNodes() const { return mpNodes; }
    uint32_t GetNodeCount() const { return muiNodeCount; }

private:
    struct Counts;

    bool ReadCounts(LDChunk& chunk, BUStream& stream, Counts& counts);
    bool Allocate(const Counts& counts);
    void ReadBlocks(LDChunk& sub, BUStream& stream);
    bool ReadNodes(LDChunk& sub, BUStream& stream);
    bool ReadNode(LDChunk& record, BUStream& stream, RZSequenceNode& node);

    uint8_t* mpBlock = nullptr;
    RZSequenceNode* mpNodes = nullptr;
    uint32_t muiNodeCount = 0;
    RZSequenceTransition* mpTransitions = nullptr;
    uint32_t muiTransitionCount = 0;
    uint32_t muiTransitionsUsed = 0;
    RZParamBlockTable mBlocks;
};
