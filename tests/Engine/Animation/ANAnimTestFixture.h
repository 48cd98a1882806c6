// Animation tests: a skeleton loaded through the resource manager, a
// handler bound to it, and a work buffer of a chosen size for the calling
// thread, given back (and the thread's own restored) at the end.
#pragma once

#include <array>
#include <vector>

#include "Engine/Animation/ANAnimationHandler.h"
#include "Engine/Memory/MMWorkBuffer.h"
#include "Engine/Multithread/MTThreadData.h"
#include "Engine/Multithread/MTThreadMgr.h"
#include "Engine/Resources/RZHierarchy.h"
#include "../Resources/RZModelTestFixture.h"

class WorkBufferScope {
public:
    explicit WorkBufferScope(unsigned int size) : mSaved(Work())
    {
        Work() = MMWorkBuffer();
        Work().Init(size);
    }
    ~WorkBufferScope()
    {
        Work().Release();
        Work() = mSaved;
    }
    WorkBufferScope(const WorkBufferScope&) = delete;
    WorkBufferScope& operator=(const WorkBufferScope&) = delete;

    static MMWorkBuffer& Work() { return MTThreadMgr::GetThreadData()->mWorkBuffer; }

private:
    MMWorkBuffer mSaved;
};

class ANAnimTest : public RZModelTest {
protected:
    static constexpr uint32_t kSkeleton = 0x5CE1;

    // A chain of bones whose rest translation x is the bone's index.
    RZHierarchy* LoadSkeleton(unsigned int bones)
    {
        std::vector<romwriter::HierarchyNode> nodes(bones);
        std::vector<std::array<float, 10>> transforms(bones);
        for (unsigned int i = 0; i < bones; ++i) {
            nodes[i].nameCRC = 0x100 + i;
            nodes[i].parent = i == 0 ? 0xFFFF : static_cast<uint16_t>(i - 1);
            transforms[i] = {static_cast<float>(i), 0, 0, 0, 0, 0, 1, 1, 1, 1};
        }
        EXPECT_TRUE(LoadLibrary(romwriter::kChunkHierarchyLibrary,
                                {romwriter::HierarchyRecord(kSkeleton, {romwriter::HierarchyNodesChunk(nodes),
                                                                        romwriter::HierarchyTransformsChunk(transforms)})}));
        RZHierarchy* skeleton = Find<RZHierarchy>(CM_RESOURCE_HIERARCHY, kSkeleton);
        mHandler.Bind(nullptr, skeleton);
        return skeleton;
    }

    ANAnimationHandler mHandler;
};
