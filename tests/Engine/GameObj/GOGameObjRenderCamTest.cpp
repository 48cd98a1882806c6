// Render-camera masks handed down a hierarchy: clip entries join and leave
// the clip tree's root as masks turn non-zero and zero, descendants of the
// three clippable types take the mask depth first, and other types are
// left alone.
#include <cfloat>
#include <map>
#include <memory>
#include <vector>

#include "Engine/Graphics/Clipping/GRClipTreeNode.h"
#include "Engine/Graphics/Clipping/GRClippingMgrBC.h"
#include "GOGameObjTestFixture.h"

namespace GOGameObjRenderCamTest_cpp {

namespace {

// Clippables carried by objects (object boxes for emitters, object spheres
// for the rest), registered with the test's visibility manager; every
// lookup of an object's clippable is noted in order.
class Clippables {
public:
    // Both shapes are stored, but isBox picks the one in use, and the accessors all go through
    // Clippable(). isBox therefore has to be set before SetMask, or the mask lands on the wrong
    // shape.
    struct Record {
        GRClippableObjSphere sphere;
        GRClippableObjBox box;
        bool isBox = false;

        // The cast gives both arms the common base type; the two shapes do not convert to each
        // other.
        GRClippable& Clippable() { return isBox ? static_cast<GRClippable&>(box) : sphere; }
        GRClipEntry* Entry() { return Clippable().mpEntry; }
        uint32_t Mask() { return Clippable().muiRenderCamMask; }
        void SetMask(uint32_t mask) { Clippable().muiRenderCamMask = mask; }
    };

    // An object whose clippable is its record's, once it has one. Larger
    // than a game object, so not from the game objects' pool.
    class Object : public GOGameObj {
    public:
        Object(Clippables& owner, GameObjectTypes_e kind) : GOGameObj(0, kind), mOwner(owner) {}
        // Replaced as a pair, so that a block taken from the global heap is also given back to it.
        static void* operator new(size_t size) { return ::operator new(size); }
        static void operator delete(void* block) { ::operator delete(block); }
        GRClippableObjSphere* GetOwnClipSphere() override
        {
            // Noted before the shape is tested, so an emitter shows up here even though it gets no
            // sphere back. GetOwnClipBox notes nothing, so an object asked for both shapes is not
            // listed twice.
            mOwner.mLookups.push_back(this);
            return mpRecord != nullptr && !mpRecord->isBox ? &mpRecord->sphere : nullptr;
        }
        GRClippableObjBox* GetOwnClipBox() override
        {
            return mpRecord != nullptr && mpRecord->isBox ? &mpRecord->box : nullptr;
        }

        Clippables& mOwner;
        // Points into mRecords without owning; null until Add is called for the object.
        Record* mpRecord = nullptr;
    };

    // A registered clippable, at the root when the mask is not 0.
    Record& Add(GOGameObj* object, uint32_t mask)
    {
        auto record = std::make_unique<Record>();
        record->isBox = object->type == GAMEOBJ_EMITTER;
        // The mask must be in place before registration, which goes by it when it decides whether
        // the entry joins the root.
        record->SetMask(mask);
        if (record->isBox)
            mManager.RegisterClippable(&record->box, GRCLIPOBJ_3DOBJ);
        else
            mManager.RegisterClippableObjSphere(&record->sphere, GRCLIPOBJ_3DOBJ);
        // Taken before the pointer is moved into the map. The record itself stays at the same heap
        // address, so the reference and mpRecord remain valid.
        Record& added = *record;
        // Holds only for objects made by this file's Loose, which creates Clippables::Object.
        static_cast<Object*>(object)->mpRecord = &added;
        mRecords[object] = std::move(record);
        return added;
    }

    GRClipTreeNode& Root() { return *mManager.GetClipTree().GetRoot(); }

    // Declared before mRecords and so destroyed after it: the clippables go while the manager they
    // are registered with still exists.
    GRClippingMgrBC mManager;
    std::map<GOGameObj*, std::unique_ptr<Record>> mRecords;
    std::vector<GOGameObj*> mLookups;
};

// The list is a ring whose head is passed in and is not an entry itself. The walk ends on coming
// back to the head, and an empty list, whose head links to itself, gives false at once.
bool InList(const GRClipEntryLink& list, const GRClipEntry* entry)
{
    for (const GRClipEntryLink* at = list.mpNext; at != &list; at = at->mpNext) {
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
        mClip = std::make_unique<Clippables>();
        gpClippingMgrPtr = &mClip->mManager;
    }

    void TearDown() override
    {
        // The fixture is torn down first, while the clip manager and the records its objects may
        // point to still exist. The global is cleared before the manager goes, so it does not
        // dangle.
        GOGameObjTestFixture::TearDown();
        gpClippingMgrPtr = nullptr;
        mClip.reset();
    }

    // A loose object that carries the clippable its record gives it.
    GOGameObj* Loose(GameObjectTypes_e type)
    {
        GOGameObj* object = new Clippables::Object(*mClip, type);
        mLoose.push_back(object);
        return object;
    }

    std::unique_ptr<Clippables> mClip;
};

TEST_F(GOGameObjRenderCamTest, EntriesJoinAndLeaveTheRootAsTheMaskTurnsOnAndOff)
{
    // childMask is what the child has before it is attached, parentMask what it must have
    // afterwards. The last three fields are the expected effect on the root.
    struct Case {
        const char* name;
        GameObjectTypes_e childType;
        uint32_t parentMask;
        uint32_t childMask;
        bool linkedAfter;
        int32_t countChange;
        int32_t changes;
    };
    // Only leaving the tree counts as a change. A light going from 0x5 to 0 takes one entry away
    // and adds one change; a 3D object going from 0 to 0x3 adds an entry but no change; going from
    // 0x5 to 0x3 keeps the entry linked and moves neither number.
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
        GOGameObj* parent = Loose(GAMEOBJ_3DOBJ);
        GOGameObj* child = Loose(c.childType);
        Clippables::Record& own = mClip->Add(parent, c.parentMask);
        Clippables::Record& record = mClip->Add(child, c.childMask);
        GRClipEntry* entry = record.Entry();
        // Earlier cases leave their records registered with the same manager, so the checks
        // compare with values taken here, after both records of this case were added, and not with
        // fixed totals.
        const uint32_t count = mClip->Root().GetEntryCount();
        const int32_t changes = mClip->Root().GetChangeCounter();

        parent->AddChild(child);

        EXPECT_EQ(record.Mask(), c.parentMask);
        EXPECT_EQ(entry->muiRenderCamMask, c.parentMask);
        EXPECT_EQ(mClip->Root().GetEntryCount(), count + c.countChange);
        EXPECT_EQ(mClip->Root().GetChangeCounter(), changes + c.changes);
        EXPECT_EQ(entry->mpNode, c.linkedAfter ? &mClip->Root() : nullptr);
        const GRClipEntryLink& list = mClip->Root().GetList(record.isBox ? GRCLIPLIST_BOX_OBJ : GRCLIPLIST_SPHERE_OBJ);
        EXPECT_EQ(InList(list, entry), c.linkedAfter);
        // An entry that has just joined stands at the head of its list, with its distances set to
        // the far value and its flags cleared, so no earlier visibility result is carried over.
        if (c.countChange > 0) {
            EXPECT_EQ(list.mpNext, entry);
            const auto* fields = record.isBox ? static_cast<GRClipEntryObjFields*>(record.box.GetEntry())
                                              : static_cast<GRClipEntryObjFields*>(record.sphere.GetEntry());
            EXPECT_EQ(fields->mfNearestDistance, kGRClipFarDistance);
            EXPECT_EQ(fields->mfNearestVisibleDistance, kGRClipFarDistance);
            EXPECT_EQ(entry->mucFlags, 0);
        }
        // Turned back, the root's count is where it started.
        own.SetMask(c.childMask);
        parent->ApplyRenderCamMask(child);
        EXPECT_EQ(mClip->Root().GetEntryCount(), count);
        EXPECT_EQ(entry->mpNode != nullptr, c.childMask != 0);
        EXPECT_EQ(record.Mask(), c.childMask);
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
        mClip->Add(object, 0);
    // The tree is built while the masks are all 0, so no entry joins yet. The object named root
    // gets its mask and the lookups are cleared only afterwards, which leaves the last AddChild as
    // the one call being measured.
    top->AddChild(plain);
    plain->AddChild(emitter);
    emitter->AddChild(deep);
    top->AddChild(zone);
    zone->AddChild(light);
    mClip->Add(root, 0x6);
    mClip->mLookups.clear();

    root->AddChild(top);

    for (GOGameObj* object : {top, emitter, deep, light}) {
        EXPECT_EQ(mClip->mRecords[object]->Mask(), 0x6u) << object->type;
        EXPECT_NE(mClip->mRecords[object]->Entry()->mpNode, nullptr) << object->type;
    }
    // These types keep their mask of 0 but do not stop the walk: light and emitter below them were
    // still reached.
    for (GOGameObj* object : {plain, zone}) {
        EXPECT_EQ(mClip->mRecords[object]->Mask(), 0u) << object->type;
        EXPECT_EQ(mClip->mRecords[object]->Entry()->mpNode, nullptr) << object->type;
    }
    // The root's own entry and the four that joined.
    EXPECT_EQ(mClip->Root().GetEntryCount(), 5u);
    // The parent comes first because its mask is read from its clippable. The zone was attached
    // after plain, so its light precedes the emitter, and deep follows its own parent. Neither
    // plain nor zone is asked for a clippable.
    EXPECT_EQ(mClip->mLookups, (std::vector<GOGameObj*>{root, top, light, emitter, deep}));

    // The whole subtree leaves the tree when the mask goes to 0.
    GOGameObj::SetRenderCamMaskRecursive(root, 0);
    // The object passed in keeps its own entry and only its descendants leave: 5 - 4 = 1 entry,
    // with one change for each of the four.
    EXPECT_EQ(mClip->Root().GetEntryCount(), 1u);
    EXPECT_EQ(mClip->Root().GetChangeCounter(), 4);
}

TEST_F(GOGameObjRenderCamTest, AParentOfAnotherTypeHandsNoMaskDown)
{
    GOGameObj* parent = Loose(GAMEOBJ_BASE);
    GOGameObj* child = Loose(GAMEOBJ_3DOBJ);
    mClip->Add(parent, 0x3);
    Clippables::Record& record = mClip->Add(child, 0);
    parent->AddChild(child);
    EXPECT_EQ(record.Mask(), 0u);
    EXPECT_EQ(record.Entry()->mpNode, nullptr);
    // No lookup at all shows that the parent's type is tested before its clippable is asked for,
    // so its mask of 0x3 is not even read.
    EXPECT_TRUE(mClip->mLookups.empty());
}

TEST_F(GOGameObjRenderCamTest, MaskChangesCountOnTheRootWhichIsNeverQueued)
{
    GOGameObj* parent = Loose(GAMEOBJ_3DOBJ);
    GOGameObj* child = Loose(GAMEOBJ_LIGHT);
    Clippables::Record& own = mClip->Add(parent, 0x1);
    mClip->Add(child, 0x1);
    parent->AddChild(child);
    // Each round switches the child off and on again. Only the switching off counts, so the
    // counter equals the round number and ends exactly at the threshold.
    for (int32_t change = 1; change <= GRClipTreeNode::kFullUpdateThreshold; ++change) {
        own.SetMask(0);
        parent->ApplyRenderCamMask(child);
        EXPECT_EQ(mClip->Root().GetChangeCounter(), change);
        own.SetMask(0x1);
        parent->ApplyRenderCamMask(child);
    }
    // The root is fully updated every frame anyway.
    EXPECT_EQ(mClip->Root().GetFlags() & GRClipTreeNode::kFlagInFullUpdateList, 0u);
    EXPECT_EQ(GRClipTreeBC::GetFullUpdateNodeCount(), 0u);
    // The child ends switched on, and the parent's entry stayed linked throughout, since SetMask
    // does not touch the tree.
    EXPECT_EQ(mClip->Root().GetEntryCount(), 2u);
}

} // namespace

} // namespace GOGameObjRenderCamTest_cpp
