// Shared fixture of the logic runtime's tests ("fake engine"): a logic
// manager and a parameter-block manager built for the test, logic instances
// from the pool that are cleaned up with it, and the calling thread's
// instance stack emptied before and after.
#pragma once

#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "Engine/GameLogic/GLLogicInstance.h"
#include "Engine/GameLogic/GLLogicMgr.h"
#include "Engine/GameLogic/GLParamBlockMgr.h"
#include "Engine/GameLogic/GLPostedMessage.h"
#include "Engine/Multithread/MTThreadMgr.h"

// The logic manager of the tests: it also gives back the messages left in
// its lists, which the manager itself leaves alone when it goes.
class GLFakeLogicMgr : public GLLogicMgr {
public:
    ~GLFakeLogicMgr()
    {
        for (GLPostedMessageList& list : mPhaseLists)
            Discard(list);
        Discard(mStallList);
        Discard(mDelayedList);
    }

    static void Discard(GLPostedMessageList& list)
    {
        while (GLPostedMessage* message = list.PopFront())
            delete message;
    }
};

class GLFakeEngine : public ::testing::Test {
protected:
    void SetUp() override
    {
        ClearStack();
        mLogicMgr = std::make_unique<GLFakeLogicMgr>();
        mParamBlockMgr = std::make_unique<GLParamBlockMgr>();
        gpLogicMgrPtr = mLogicMgr.get();
        gpParamBlockMgrPtr = mParamBlockMgr.get();
    }

    void TearDown() override
    {
        ClearStack();
        for (GLLogicInstance* instance : mInstances)
            delete instance;
        mInstances.clear();
        gpLogicMgrPtr = nullptr;
        gpParamBlockMgrPtr = nullptr;
        mParamBlockMgr.reset();
        mLogicMgr.reset();
    }

    static void ClearStack()
    {
        while (StackDepth() != 0)
            GLLogicMgrBC::PopLogicInstance();
    }

    static uint32_t StackDepth() { return MTThreadMgr::GetThreadData()->muiLogicInstanceDepth; }

    // A pooled instance, deleted at the end of the test.
    GLLogicInstance* NewInstance(GOGameObj* owner = nullptr)
    {
        GLLogicInstance* instance = new GLLogicInstance;
        instance->mpOwner = owner;
        mInstances.push_back(instance);
        return instance;
    }

    // The update list, head to tail.
    std::vector<GLLogicInstance*> UpdateList() const
    {
        std::vector<GLLogicInstance*> list;
        for (GLLogicInstance* it = mLogicMgr->GetUpdateHead(); it != nullptr; it = it->mpNext)
            list.push_back(it);
        return list;
    }

    std::unique_ptr<GLFakeLogicMgr> mLogicMgr;
    std::unique_ptr<GLParamBlockMgr> mParamBlockMgr;
    std::vector<GLLogicInstance*> mInstances;
};
