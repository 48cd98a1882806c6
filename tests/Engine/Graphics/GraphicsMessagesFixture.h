// The graphics manager on the host GPU with what its messages need: a
// game-object manager holding a requester object, and a logic manager
// whose posted messages the test reads.
#pragma once

#include <memory>

#include "Engine/GameLogic/GLLogicInstance.h"
#include "Engine/GameObj/GOGameObj.h"
#include "Engine/GameObj/GOGameObjMgr.h"
#include "Engine/Graphics/GRImageMessages.h"
#include "GraphicsTestFixture.h"
#include "ImageTestSupport.h"

class GraphicsMessagesTest : public GraphicsTest {
protected:
    void SetUp() override
    {
        GraphicsTest::SetUp();
        static const bool instancePool = (GLLogicInstance::StaticInit(), true);
        (void)instancePool;
        mObjects = std::make_unique<GOGameObjMgr>();
        gpGameObjMgrPtr = mObjects.get();
        mLogic = std::make_unique<CapturingLogicMgr>();
        gpLogicMgrPtr = mLogic.get();
        mpRequester = new GOGameObj(0, GAMEOBJ_BASE);
        mhRequester = mpRequester->GetHandle();
        mpRequester->flags |= GOGameObj::kFlagsFullyActive;
        mObjects->Register(mpRequester);
    }

    void TearDown() override
    {
        // The codec thread posts no more once stopped.
        gpGraphicsMgrPtr->GetImageCodecMgr().Stop();
        mLogic->ClearPosted();
        gpLogicMgrPtr = nullptr;
        mLogic.reset();
        mObjects.reset();
        gpGameObjMgrPtr = nullptr;
        GraphicsTest::TearDown();
    }

    // The payloads of the posted messages of an id, in order.
    std::vector<std::vector<uint8_t>> PostedOf(uint32_t id)
    {
        std::vector<std::vector<uint8_t>> out;
        for (const PostedRecord& record : mLogic->Posted())
            if (record.id == id) {
                EXPECT_EQ(record.target, mhRequester);
                out.push_back(record.payload);
            }
        return out;
    }

    std::unique_ptr<GOGameObjMgr> mObjects;
    std::unique_ptr<CapturingLogicMgr> mLogic;
    GOGameObj* mpRequester = nullptr;
    GameObjHandle mhRequester = kNoGameObjHandle;
};
