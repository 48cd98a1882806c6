// Every API family that acts on the objects a handle designates reaches
// each match of a query, not only the first.
#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Engine/GameLogic/GLAPIGameObj.h"
#include "Engine/GameLogic/GLAPILogic.h"
#include "Engine/GameLogic/GetObjParams.h"
#include "GLLogicObjFixture.h"

namespace GLDesignationTest_cpp {

namespace {

// Passed as the handle together with a query; each call under test must then act on all matches of
// that query.
constexpr GameObjHandle kFirstMatch = 0x80000002;
constexpr uint32_t kGroup = 7;
constexpr uint32_t kMessage = 40;

class GLDesignationTest : public GLLogicObjFixture {
protected:
    // Three objects of the group, one outside it, and a parent for AddChild.
    void SetUp() override
    {
        // The base SetUp comes first because it builds the managers that the objects made below
        // depend on.
        GLLogicObjFixture::SetUp();
        mParent = Member("P", 0);
        for (const char* name : {"A", "B", "C"})
            mMatches.push_back(Member(name, kGroup));
        mOutside = Member("X", kGroup + 1);
        mQuery.muiFlags = 0x1 | GetObjParams::kFlagGroupId;
        mQuery.muiGroupId = kGroup;
    }

    GOGameObj* Member(const char* name, uint32_t group)
    {
        GOGameObj* object = Built(name);
        object->groupId = group;
        // Set by hand, so a delivered message doesn't run the object's Init first.
        Instance(object)->AddFlags(GLLogicInstance::kFlagInitialised);
        Logic(object)->mOnMessage = [this](TestLogic& logic, uint32_t id, void*) {
            // Other message ids are answered but not recorded, so mReached holds deliveries of
            // kMessage alone.
            if (id == kMessage)
                mReached.push_back(logic.mName);
            return 1u;
        };
        return object;
    }

    // Asks the five objects in a fixed order, so the result doesn't depend on the order of
    // delivery. The parent and the outsider are asked too, which makes a call that reaches too
    // much fail just like one that stops at the first match.
    std::vector<std::string> Names(const std::function<bool(GOGameObj*)>& reached)
    {
        std::vector<std::string> names;
        for (GOGameObj* object : {mParent, mMatches[0], mMatches[1], mMatches[2], mOutside}) {
            if (reached(object))
                names.push_back(Logic(object)->mName);
        }
        return names;
    }

    GOGameObj* mParent = nullptr;
    std::vector<GOGameObj*> mMatches;
    GOGameObj* mOutside = nullptr;
    GetObjParams mQuery;
    std::vector<std::string> mReached;
};

TEST_F(GLDesignationTest, EveryFamilyReachesTheThreeMatchesOfAQuery)
{
    auto messaged = [this](GOGameObj* object) {
        return std::find(mReached.begin(), mReached.end(), Logic(object)->mName) != mReached.end();
    };
    struct Case {
        const char* name;
        std::function<void(GetObjParams*)> act;
        std::function<bool(GOGameObj*)> reached;
    };
    // The cases run on the same objects and their effects add up, so Kill stands last.
    const Case cases[] = {
        {"Logic SendMessage", [](GetObjParams* q) { gpAPILogic->SendMessage(kFirstMatch, q, kMessage, nullptr); },
         messaged},
        {"Logic PostMessage",
         [this](GetObjParams* q) {
             // Posting only queues the message. With delay 0, processing the same phase delivers
             // it, and the check can then find it in mReached.
             gpAPILogic->PostMessage(kFirstMatch, q, kMessage, nullptr, 0, ENGINE_STATE_FLUSH_PHASE_0);
             mLogicMgr->ProcessPostedMessages(ENGINE_STATE_FLUSH_PHASE_0);
         },
         messaged},
        {"Logic Sleep", [](GetObjParams* q) { gpAPILogic->Sleep(kFirstMatch, q, -1.0f); },
         [](GOGameObj* o) { return Instance(o)->mfSleepTime == -1.0f; }},
        {"GameObj AddChild",
         [this](GetObjParams* q) { GLAPIGameObj::AddChild(mParent->GetHandle(), nullptr, kFirstMatch, q); },
         [this](GOGameObj* o) { return o->parent == mParent; }},
        {"GameObj Kill", [](GetObjParams* q) { GLAPIGameObj::Kill(kFirstMatch, q); },
         [](GOGameObj* o) { return (o->flags & GOGameObj::kFlagKilled) != 0; }},
    };
    const std::vector<std::string> expected{"A", "B", "C"};
    for (const Case& c : cases) {
        // Both message cases read mReached, so names left by the first would let the second pass
        // without a delivery.
        mReached.clear();
        // The calls take a non-const pointer, so each case gets its own copy and starts from an
        // unchanged query.
        GetObjParams query = mQuery;
        c.act(&query);
        EXPECT_EQ(Names(c.reached), expected) << c.name;
    }
}

} // namespace

} // namespace GLDesignationTest_cpp
