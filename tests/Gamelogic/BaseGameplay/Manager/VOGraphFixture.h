// Fixture of the one-liner and voice-over picker tests: parameter graphs
// built node by node (records from the trigger fixture's builder) and
// handed out by the Resource family, sound events with their variation
// counts, parameter blocks by name, the scheduled lines recorded, and a
// hero whose answers the test sets. Posts wait for Flush().
#pragma once

#include <cstdint>
#include <deque>
#include <map>
#include <optional>
#include <utility>
#include <vector>

#include "../../Common/Audio/VO/VOManagerDouble.h"
#include "../Trigger/TriggerFixture.h"
#include "Engine/GameLogic/GLAPIAudio2.h"
#include "Engine/GameLogic/GLAPIResource.h"
#include "Engine/GameLogic/GLParamBlock.h"
#include "Engine/Resources/ParamGraphNode.h"
#include "Gamelogic/BaseGameplay/EmotionSystem/EmotionMatrixData.h"
#include "Gamelogic/Common/Util/Managers.h"

// A parameter graph: nodes with ids 100, 101, ... and their records, and
// links (from, to) laid out as the resource lays them: each node's edges
// one after the other.
class VOGraph {
public:
    static constexpr uint32_t kFirstNodeId = 100;

    // A node with the record (its type at byte 4) or, given nothing, without
    // one; its index.
    uint32_t Node(std::optional<TriggerArgs> record = std::nullopt)
    {
        mRecords.push_back(std::move(record));
        return static_cast<uint32_t>(mRecords.size() - 1);
    }

    void Link(uint32_t from, uint32_t to) { mLinks.push_back({from, to}); }

    void Build()
    {
        mNodes.assign(mRecords.size(), {});
        mEdges.clear();
        mEdges.reserve(mLinks.size());
        std::vector<uint32_t> first(mRecords.size(), 0), count(mRecords.size(), 0);
        for (uint32_t i = 0; i < mRecords.size(); ++i) {
            first[i] = static_cast<uint32_t>(mEdges.size());
            for (const auto& [from, to] : mLinks)
                if (from == i) {
                    mEdges.push_back({nullptr, &mNodes[from], &mNodes[to], nullptr});
                    ++count[i];
                }
        }
        for (uint32_t i = 0; i < mRecords.size(); ++i) {
            ParamGraphEdge* edges = count[i] != 0 ? &mEdges[first[i]] : nullptr;
            const BaseArgs* params = mRecords[i] ? mRecords[i]->Args() : nullptr;
            mNodes[i] = {kFirstNodeId + i, params, count[i], edges, 0, nullptr};
        }
    }

    std::vector<ParamGraphNode> mNodes;
    std::vector<ParamGraphEdge> mEdges;

private:
    std::deque<std::optional<TriggerArgs>> mRecords;
    std::vector<std::pair<uint32_t, uint32_t>> mLinks;
};

// A node record of the type with u32 fields from byte 12 on.
inline TriggerArgs NodeRecord(uint32_t type, const std::vector<uint32_t>& fields)
{
    TriggerArgs record(12 + static_cast<uint32_t>(fields.size()) * 4);
    record.U32(4, type);
    for (size_t i = 0; i < fields.size(); ++i)
        record.U32(12 + static_cast<uint32_t>(i) * 4, fields[i]);
    return record;
}

class VOGraphFixture : public TriggerFixture {
protected:
    static constexpr uint32_t kHeroName = 0x4E20;

    static VOGraphFixture*& Current()
    {
        static VOGraphFixture* current = nullptr;
        return current;
    }

    void SetUp() override
    {
        TriggerFixture::SetUp();
        Current() = this;
        mfSavedScore = EmotionMatrixData::sfEmotionScore;
        mhSavedPicker = Managers::smManagers[Managers::MANAGER_VOPICKER];
        Managers::smManagers[Managers::MANAGER_VOPICKER] = kNoGameObjHandle;
        mVO.Install();
        InstallTables();
        mpHero = Recorder("hero", kHeroName);
        Logic(mpHero)->mOnMessage = [this](TestLogic&, uint32_t id, void* data) -> uint32_t {
            auto it = mHeroAnswers.find(id);
            if (it == mHeroAnswers.end())
                return 0;
            *static_cast<uint8_t*>(data) = it->second;
            return 1;
        };
        PlayerData::smPlayerInfo.mhHero = mpHero->GetHandle();
        MathUtil::smRandGen.SetSeed(1);
    }

    void TearDown() override
    {
        // Restored while the test's logic manager, which owns them, lives.
        gpAPIResource = mpSavedResource;
        gpAPIAudio2 = mpSavedAudio;
        TriggerFixture::TearDown();
        mVO.Remove();
        Managers::smManagers[Managers::MANAGER_VOPICKER] = mhSavedPicker;
        EmotionMatrixData::sfEmotionScore = mfSavedScore;
        for (auto& [crc, block] : mBlocks)
            block.block->mpData = nullptr;
        Current() = nullptr;
    }

    void InstallTables()
    {
        mpSavedResource = gpAPIResource;
        mResource = *gpAPIResource;
        mResource.FindResourceFromCRC = [](CMResourceTypes_e type, uint32_t crc) -> ResourceHandle {
            VOGraphFixture* self = Current();
            switch (type) {
            case CM_RESOURCE_PARAM_GRAPH:
                return self->mGraphs.count(crc) != 0 ? crc : kNoResourceHandle;
            case CM_RESOURCE_AUDIO_EVENT:
                return self->mSamples.count(crc) != 0 ? crc : kNoResourceHandle;
            case CM_RESOURCE_PARAM_BLOCK:
                return self->mBlocks.count(crc) != 0 ? crc : kNoResourceHandle;
            default:
                return kNoResourceHandle;
            }
        };
        mResource.GetParamBlock = [](ResourceHandle resource, uint32_t) -> GLParamBlock* {
            auto it = Current()->mBlocks.find(resource);
            return it != Current()->mBlocks.end() ? it->second.block.get() : nullptr;
        };
        mResource.ParamGraphGetNodes = [](ResourceHandle graph) -> const void* {
            const VOGraph* g = Current()->Graph(graph);
            return g != nullptr && !g->mNodes.empty() ? g->mNodes.data() : nullptr;
        };
        mResource.ParamGraphGetNodeCount = [](ResourceHandle graph) -> uint32_t {
            const VOGraph* g = Current()->Graph(graph);
            return g != nullptr ? static_cast<uint32_t>(g->mNodes.size()) : 0;
        };
        mResource.ParamGraphGetLinks = [](ResourceHandle graph) -> const void* {
            const VOGraph* g = Current()->Graph(graph);
            return g != nullptr && !g->mEdges.empty() ? g->mEdges.data() : nullptr;
        };
        mResource.ParamGraphGetLinkCount = [](ResourceHandle graph) -> uint32_t {
            const VOGraph* g = Current()->Graph(graph);
            return g != nullptr ? static_cast<uint32_t>(g->mEdges.size()) : 0;
        };
        mResource.ParamGraphFindNodeIndexFromCRC = [](ResourceHandle graph, uint32_t crc) -> uint32_t {
            const VOGraph* g = Current()->Graph(graph);
            for (uint32_t i = 0; g != nullptr && i < g->mNodes.size(); ++i)
                if (g->mNodes[i].muiNameCRC == crc)
                    return i;
            return GLAPIResource::kNotFound;
        };
        gpAPIResource = &mResource;

        mpSavedAudio = gpAPIAudio2;
        mAudio = *gpAPIAudio2;
        mAudio.GetSamplesCountInEvent = [](ResourceHandle event) -> uint32_t {
            auto it = Current()->mSamples.find(event);
            return it != Current()->mSamples.end() ? it->second : 0;
        };
        gpAPIAudio2 = &mAudio;
    }

    const VOGraph* Graph(ResourceHandle handle) const
    {
        auto it = mGraphs.find(handle);
        return it != mGraphs.end() ? &it->second : nullptr;
    }

    // The graph of that name, to be filled and then built.
    VOGraph& NewGraph(uint32_t name) { return mGraphs[name]; }

    // A parameter block by name hash from its record. The block does not
    // own the record: its data pointer is cleared before it goes.
    void StoreBlock(uint32_t crc, const TriggerArgs& record)
    {
        Block& block = mBlocks[crc];
        if (block.block == nullptr)
            block.block = std::make_unique<GLParamBlock>();
        block.record = std::make_unique<TriggerArgs>(record);
        block.block->mpData = const_cast<BaseArgs*>(block.record->Args());
    }

    // The lines scheduled so far, taken from the voice-over manager.
    std::vector<VO>& Scheduled()
    {
        for (const VO& vo : VOManagerDouble::TakeLines()) {
            mLines.push_back(vo);
            mLastLine = vo;
        }
        return mLines;
    }
    const VO& LastLine()
    {
        Scheduled();
        return mLastLine;
    }

    // The ids of the lines scheduled since the last call.
    std::vector<uint32_t> Lines()
    {
        std::vector<uint32_t> ids;
        for (const VO& vo : Scheduled())
            ids.push_back(vo.muiEvent);
        mLines.clear();
        return ids;
    }

    // The generator's state one step before state (states step by
    // x 214013 + 2531011).
    static uint32_t SeedBefore(uint32_t state)
    {
        uint32_t inverse = RandGen::kuiMultiplier;
        for (int i = 0; i < 4; ++i)
            inverse *= 2u - RandGen::kuiMultiplier * inverse;
        return (state - RandGen::kuiIncrement) * inverse;
    }

    // The seed whose next draw is r (bits 16 to 30 of the new state).
    static uint32_t SeedForDraw(uint32_t r) { return SeedBefore(r << 16); }

    struct Block {
        std::unique_ptr<TriggerArgs> record;
        std::unique_ptr<GLParamBlock> block;
    };

    APIResource mResource{};
    APIResource* mpSavedResource = nullptr;
    APIAudio2 mAudio{};
    APIAudio2* mpSavedAudio = nullptr;
    std::map<uint32_t, VOGraph> mGraphs;
    std::map<uint32_t, uint32_t> mSamples;
    std::map<uint32_t, Block> mBlocks;
    std::map<uint32_t, uint8_t> mHeroAnswers;
    VOManagerDouble mVO;
    std::vector<VO> mLines;
    VO mLastLine;
    GOGameObj* mpHero = nullptr;
    float mfSavedScore = 0.5f;
    GameObjHandle mhSavedPicker = kNoGameObjHandle;
};
