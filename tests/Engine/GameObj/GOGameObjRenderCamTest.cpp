// Render-camera masks handed down a hierarchy: clip entries join and leave
// the main clip node as masks turn non-zero and zero, descendants of the
// three clippable types take the mask depth first, and other types are
// left alone.
#include <cfloat>
#include <map>
#include <memory>
#include <vector>

#include "Engine/GameObj/GOClippableStandIn.h"
#include "Engine/Graphics/GRClipEntryStandIn.h"
#include "Engine/Graphics/GRClipTreeNodeStandIn.h"
#include "Engine/Graphics/GRClippableObjStandIn.h"
#include "Engine/Graphics/GRGraphicsClipStandIn.h"
#include "GOGameObjTestFixture.h"

namespace {

// Visibility records handed out by object; every lookup is noted in order.
class Clippables : public GOClippableStandIn::Hooks {
public:
    GRClippableObj* Find(GOGameObj& object) override
    {
        mLookups.push_back(&object);
        const auto found = mRecords.find(&object);
        return found != mRecords.end() ? found->second.get() : nullptr;
    }

    // A record with an entry, linked in the main node when the mask is not 0.
    GRClippableObj& Add(GOGameObj* object, uint32_t mask)
    {
        auto record = std::make_unique<GRClippableObj>();
        record->mpEntry = mEntries.emplace_back(std::make_unique<GRClipEntry>()).get();
        record->mbBox = object->type == GAMEOBJ_EMITTER;
        record->muiRenderCamMask = mask;
        record->mpEntry->muiRenderCamMask = static_cast<uint16_t>(mask);
        if (mask != 0)
            Node().Link(record->mpEntry, record->mbBox);
        GRClippableObj& added = *record;
        mRecords[object] = std::move(record);
        return added;
    }

    static GRClipTreeNode& Node() { return GRGraphicsClipStandIn::GetMainClipNode(); }

    std::map<GOGameObj*, std::unique_ptr<GRClippableObj>> mRecords;
    std::vector<std::unique_ptr<GRClipEntry>> mEntries;
    std::vector<GOGameObj*> mLookups;
};

bool InList(const GRClipEntry* head, const GRClipEntry* entry)
{
    for (const GRClipEntry* at = head; at; at = at->mpNext) {
        if (at == entry)
            return true;
    }
    return false;
}

class GOGameObjRenderCamTest : public GOGameObjTestFixture {
protected:
    void SetUp() override
    {
        GOGameObjTestFixture::SetUp();
        Clippables::Node().Reset();
        GOClippableStandIn::SetHooks(&mClip);
    }

    void TearDown() override
    {
        GOGameObjTestFixture::TearDown();
        GOClippableStandIn::SetHooks(nullptr);
        Clippables::Node().Reset();
    }

    Clippables mClip;
};

TEST_F(GOGameObjRenderCamTest, EntriesJoinAndLeaveTheMainNodeAsTheMaskTurnsOnAndOff)
{
    struct Case {
        const char* name;
        GameObjectTypes_e childType;
        uint32_t parentMask;
        uint32_t childMask;
        bool linkedAfter;
        int32_t countChange;
        uint32_t changes;
    };
    const Case cases[] = {
        {"3D object switched on", GAMEOBJ_3DOBJ, 0x3, 0, true, 1, 0},
        {"emitter switched on", GAMEOBJ_EMITTER, 0x3, 0, true, 1, 0},
        {"light switched off", GAMEOBJ_LIGHT, 0, 0x5, false, -1, 1},
        {"3D object switched off", GAMEOBJ_3DOBJ, 0, 0x5, false, -1, 1},
        {"light changes cameras", GAMEOBJ_LIGHT, 0x3, 0x5, true, 0, 0},
        {"emitter stays off", GAMEOBJ_EMITTER, 0, 0, false, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Clippables::Node().Reset();
        GOGameObj* parent = Loose(GAMEOBJ_3DOBJ);
        GOGameObj* child = Loose(c.childType);
        GRClippableObj& own = mClip.Add(parent, c.parentMask);
        GRClippableObj& record = mClip.Add(child, c.childMask);
        GRClipEntry* entry = record.mpEntry;
        entry->mafDistance[0] = 1.0f;
        entry->mafDistance[1] = 2.0f;
        entry->mucState = 7;
        const int32_t count = Clippables::Node().GetEntryCount();

        parent->AddChild(child);

        EXPECT_EQ(record.muiRenderCamMask, c.parentMask);
        EXPECT_EQ(entry->muiRenderCamMask, c.parentMask);
        EXPECT_EQ(Clippables::Node().GetEntryCount(), count + c.countChange);
        EXPECT_EQ(Clippables::Node().GetChangeCounter(), c.changes);
        EXPECT_EQ(entry->mpNode, c.linkedAfter ? &Clippables::Node() : nullptr);
        const GRClipEntry* head =
            record.mbBox ? Clippables::Node().GetBoxList() : Clippables::Node().GetSphereList();
        EXPECT_EQ(InList(head, entry), c.linkedAfter);
        if (c.countChange > 0) {
            EXPECT_EQ(head, entry);
            EXPECT_EQ(entry->mafDistance[0], FLT_MAX);
            EXPECT_EQ(entry->mafDistance[1], FLT_MAX);
            EXPECT_EQ(entry->mucState, 0);
        }
        // Turned back, the node's count is where it started.
        own.muiRenderCamMask = c.childMask;
        parent->ApplyRenderCamMask(child);
        EXPECT_EQ(Clippables::Node().GetEntryCount(), count);
        EXPECT_EQ(entry->mpNode != nullptr, c.childMask != 0);
        EXPECT_EQ(record.muiRenderCamMask, c.childMask);
    }
}

TEST_F(GOGameObjRenderCamTest, DescendantsOfTheClippableTypesTakeTheMaskDepthFirst)
{
    GOGameObj* root = Loose(GAMEOBJ_LIGHT);
    GOGameObj* top = Loose(GAMEOBJ_3DOBJ);
    GOGameObj* plain = Loose(GAMEOBJ_BASE);
    GOGameObj* emitter = Loose(GAMEOBJ_EMITTER);
    GOGameObj* deep = Loose(GAMEOBJ_3DOBJ);
    GOGameObj* zone = Loose(GAMEOBJ_ZONE);
    GOGameObj* light = Loose(GAMEOBJ_LIGHT);
    // top: [zone: [light], plain: [emitter: [deep]]], children newest first.
    for (GOGameObj* object : {top, plain, emitter, deep, zone, light})
        mClip.Add(object, 0);
    top->AddChild(plain);
    plain->AddChild(emitter);
    emitter->AddChild(deep);
    top->AddChild(zone);
    zone->AddChild(light);
    mClip.Add(root, 0x6);
    mClip.mLookups.clear();

    root->AddChild(top);

    for (GOGameObj* object : {top, emitter, deep, light}) {
        EXPECT_EQ(mClip.mRecords[object]->muiRenderCamMask, 0x6u) << object->type;
        EXPECT_NE(mClip.mRecords[object]->mpEntry->mpNode, nullptr) << object->type;
    }
    for (GOGameObj* object : {plain, zone}) {
        EXPECT_EQ(mClip.mRecords[object]->muiRenderCamMask, 0u) << object->type;
        EXPECT_EQ(mClip.mRecords[object]->mpEntry->mpNode, nullptr) << object->type;
    }
    // The root's own entry and the four that joined.
    EXPECT_EQ(Clippables::Node().GetEntryCount(), 5);
    EXPECT_EQ(mClip.mLookups, (std::vector<GOGameObj*>{root, top, light, emitter, deep}));

    // The whole subtree leaves the node when the mask goes to 0.
    GOGameObj::SetRenderCamMaskRecursive(root, 0);
    EXPECT_EQ(Clippables::Node().GetEntryCount(), 1);
    EXPECT_EQ(Clippables::Node().GetChangeCounter(), 4u);
}

TEST_F(GOGameObjRenderCamTest, AParentOfAnotherTypeHandsNoMaskDown)
{
    GOGameObj* parent = Loose(GAMEOBJ_BASE);
    GOGameObj* child = Loose(GAMEOBJ_3DOBJ);
    mClip.Add(parent, 0x3);
    GRClippableObj& record = mClip.Add(child, 0);
    parent->AddChild(child);
    EXPECT_EQ(record.muiRenderCamMask, 0u);
    EXPECT_EQ(record.mpEntry->mpNode, nullptr);
    EXPECT_TRUE(mClip.mLookups.empty());
}

TEST_F(GOGameObjRenderCamTest, TheHundredAndTwentyEighthChangeQueuesTheNodeForAFullUpdate)
{
    GOGameObj* parent = Loose(GAMEOBJ_3DOBJ);
    GOGameObj* child = Loose(GAMEOBJ_LIGHT);
    GRClippableObj& own = mClip.Add(parent, 0x1);
    mClip.Add(child, 0x1);
    parent->AddChild(child);
    for (uint32_t change = 1; change <= GRClipTreeNode::kFullUpdateChanges; ++change) {
        own.muiRenderCamMask = 0;
        parent->ApplyRenderCamMask(child);
        EXPECT_EQ(Clippables::Node().GetChangeCounter(), change);
        const bool queued = (Clippables::Node().GetFlags() & GRClipTreeNode::kFlagFullUpdate) != 0;
        EXPECT_EQ(queued, change == GRClipTreeNode::kFullUpdateChanges) << change;
        own.muiRenderCamMask = 0x1;
        parent->ApplyRenderCamMask(child);
    }
    EXPECT_EQ(Clippables::Node().GetEntryCount(), 2);
}

} // namespace
