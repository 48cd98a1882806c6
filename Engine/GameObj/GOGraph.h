// A set of named nodes (position, three directions, optional parameter
// block) and links between pairs of them (game-object type 264). Game code
// finds nodes by name, reads them in world space and walks the links; the
// graph only holds, loads and copies them.
#pragma once

#include <cstdint>
#include <vector>

#include "BaseUtils/Containers/BUPool.h"
#include "Engine/GameObj/GOGameObj.h"
#include "Engine/Loading/CMChunkTypes.h"

class GLParamBlock;
struct GOGraphLink;

struct GOGraphNode {
    uint32_t nameCrc;
    const BaseArgs* params;
    // Third word of the file record, kept as stored.
    uint32_t storedWord;
    GOGraphLink* link;
    uint32_t zero;
    uint8_t* extra;
    BUVector3 position;
    BUVector3 directions[3];
};

struct GOGraphLink {
    const BaseArgs* params;
    // The node of the file record's second index.
    GOGraphNode* firstNode;
    // The node of the file record's first index.
    GOGraphNode* secondNode;
    uint8_t* extra;
};

class GOGraph : public GOGameObj {
    BU_DECLARE_POOL(GOGraph, 16)

public:
    static constexpr uint32_t kChunkGraph = CM_SUBCHUNK_GRAPH;
    static constexpr uint32_t kNodeRecordSize = 68;
    static constexpr uint32_t kLinkRecordSize = 16;

    explicit GOGraph(unsigned int name);
    ~GOGraph() override;

    // Chunk 4200: nodes, links and parameter blocks, each a nested sub-chunk.
    // False, leaving the graph empty, when the chunk is broken.
    bool LoadGraph(LDChunk& graph, BUStream& stream);
    // Index of the first node of that name, or -1.
    int FindNodeIndexFromCRC(unsigned int crc) const;
    // World position and directions of a node; nothing for a bad index.
    void GetNodePos(unsigned int index, BUVector3* first, BUVector3* second, BUVector3* third,
                    BUVector3* position) const;
    GOGameObj* Copy(const BaseArgs* args, bool flag, unsigned int packageIndex, GOGameObj* target) override;

    std::vector<GOGraphNode> nodes;
    std::vector<GOGraphLink> links;
    std::vector<GLParamBlock*> paramBlocks;
    // Nothing fills the extra data yet: its size stays 0.
    uint8_t* extraData = nullptr;
    uint32_t extraDataSize = 0;

private:
    void ReleaseParamBlocks();
    bool LoadParamBlocks(LDChunk& blocks, BUStream& stream);
    const BaseArgs* ParamsOf(uint32_t index) const;
    uint8_t* ExtraAt(uint32_t offset) const { return offset < extraDataSize ? extraData + offset : nullptr; }
    void Clear();
};
