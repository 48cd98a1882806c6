// Skeletons of any shape, parents given per bone, with bone frames whose
// world matrices start at a sentinel so a test sees which were recomputed.
#pragma once

#include <vector>

#include "BaseUtils/Math/BUFrame.h"
#include "ANAnimTestFixture.h"

class ANHierarchyTest : public ANAnimTest {
protected:
    static constexpr float kSentinel = 99.0f;

    RZHierarchy* LoadTree(const std::vector<uint16_t>& parents, uint32_t name)
    {
        std::vector<romwriter::HierarchyNode> nodes(parents.size());
        for (size_t i = 0; i < parents.size(); ++i) {
            nodes[i].nameCRC = static_cast<uint32_t>(0x100 + i);
            nodes[i].parent = parents[i];
        }
        EXPECT_TRUE(LoadLibrary(romwriter::kChunkHierarchyLibrary,
                                {romwriter::HierarchyRecord(name, {romwriter::HierarchyNodesChunk(nodes)})}));
        RZHierarchy* hierarchy = Find<RZHierarchy>(CM_RESOURCE_HIERARCHY, name);
        mFrames.resize(parents.size());
        for (BUFrame& frame : mFrames) {
            frame.mLocal.SetIdentity();
            frame.mLocal.m[3][0] = 1.0f;
            frame.mWorld.SetIdentity();
            frame.mWorld.m[3][1] = kSentinel;
        }
        mHandler.Bind(mFrames.data(), hierarchy);
        return hierarchy;
    }

    bool Recomputed(unsigned int bone) const { return mFrames[bone].mWorld.m[3][1] != kSentinel; }

    std::vector<BUFrame> mFrames;
};

