// The effect passes of a camera render: emitters and motion trails queued
// for the transparent draws, webs drawn in one run, decals through their
// manager; and the effect managers' per-frame updates.
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "BaseUtils/Stream/BUMemStream.h"
#include "Engine/GameObj/GOEmitter.h"
#include "Engine/Graphics/Clipping/GRClipCam.h"
#include "Engine/Graphics/FX/3ds/GRFoliageMgrImp.h"
#include "Engine/Graphics/FX/GRFoliageInfo.h"
#include "Engine/Graphics/FX/GRMotionTrail.h"
#include "Engine/Graphics/FX/GRMotionTrailMgrBC.h"
#include "Engine/Graphics/FX/GRWebBC.h"
#include "Engine/Graphics/FX/GRWebMgrBC.h"
#include "Engine/Graphics/GRTransparencyList.h"
#include "Engine/Loading/LDChunk.h"
#include "Engine/Resources/RZMotionTrail.h"
#include "GraphicsTestFixture.h"
#include "ParticleDrawFixture.h"
#include "host_runtime.h"
#include "support/writer/SceneryEffectsWriter.h"

namespace GRRenderEffectsTest_cpp {

namespace {

constexpr unsigned kForwardRow = 2;
constexpr uint32_t kActive = GOGameObj::kFlagsFullyActive;
constexpr float kTrailStep = 0.01f;
// A ribbon of two frames: two index pairs.
constexpr uint32_t kTwoFrameRibbonIndices = 4;

// The fixture takes the place of the clipper. Place gives an object a clip entry, See writes the
// camera's list of visible objects, and the passes then work from those lists. The camera keeps
// raw pointers into mVisible, and mPlaced records the objects whose entries must be detached at
// the end.
class GRRenderEffectsTest : public GraphicsTest {
protected:
    void SetUp() override
    {
        GraphicsTest::SetUp();
        // The pools have to exist before the first emitter is made.
        ParticleEmitters::InitPools();
        mCamera = AddCamera(SCREEN_TOP);
        mCamera->mWorld.SetIdentity();
        GRCmdBufferMgr::mspActiveCmdBuffer = mCamera->GetCmdBuffer();
        mCamera->GetCmdBuffer()->CurrentList().ClearCmdList();
        mCamera->GetCmdBuffer()->CurrentList().BindCurrent();
        // From here to the end of the function, allocations go to the host's heap instead of the
        // engine heap.
        host::SystemAllocationScope system;
        mTrailType = std::make_unique<RZMotionTrail>(RZResource::kUnnamed, true);
        RZMotionTrail::Values values;
        // A life of 1 is far above the 0.02 by which Trail advances its trails, so their frames
        // are still alive when the test draws them.
        values.frameLife = 1.0f;
        values.sampleFrequency = 10.0f;
        mTrailType->SetValues(values);
    }

    void TearDown() override
    {
        // The camera's lists point into mVisible, which is released below, so the counts are
        // zeroed first and nothing can walk a freed list.
        if (GRClipCam* cam = ClipCam())
            for (uint32_t& count : cam->mResult.maObjCounts)
                count = 0;
        // The entries are the test's own: nothing leaves the clip tree.
        for (GRClippable* clippable : mPlaced)
            clippable->mpEntry = nullptr;
        // Swapping with an empty vector releases the storage too, where clear() would keep the
        // capacity allocated.
        std::vector<std::unique_ptr<GOEmitter>>().swap(mEmitters);
        std::vector<std::unique_ptr<GRMotionTrail>>().swap(mTrails);
        // The type goes after the trails that were initialised with its handle.
        mTrailType.reset();
        std::vector<std::unique_ptr<GRClipEntryBoxObj>>().swap(mEntries);
        for (std::vector<GRObjClipResult>& list : mVisible)
            std::vector<GRObjClipResult>().swap(list);
        std::vector<GRClippable*>().swap(mPlaced);
        GRCmdBufferMgr::mspActiveCmdBuffer = nullptr;
        GraphicsTest::TearDown();
    }

    GRClipCam* ClipCam() const { return gpGraphicsMgrPtr->GetClippingMgr().GetClipCam(mCamera->muiClipCamHandle); }

    BUVector3 Forward() const { return mCamera->mWorld.GetRow(kForwardRow); }

    // Gives the clippable an entry of the test's own with a box at centre.
    void Place(GRClippableObjBox& clippable, const BUVector3& centre)
    {
        host::SystemAllocationScope system;
        // The reference stays valid when mEntries grows, since the vector moves the owning
        // pointers and not the entries themselves.
        GRClipEntryBoxObj& entry = *mEntries.emplace_back(std::make_unique<GRClipEntryBoxObj>());
        entry.mBox = BUBox(centre, BUVector3(1, 1, 1));
        clippable.mpEntry = &entry;
        mPlaced.push_back(&clippable);
    }

    // The camera sees these clippables of the kind at these distances.
    void See(GRClipObjType_e kind, std::vector<GRObjClipResult> visible)
    {
        host::SystemAllocationScope system;
        // The list is kept in the member because the camera stores only a pointer and a count.
        // Another call for the same kind replaces the earlier list.
        mVisible[kind] = std::move(visible);
        GRClipCam* cam = ClipCam();
        // A failing ASSERT leaves this function only; the test that called it goes on.
        ASSERT_NE(cam, nullptr);
        cam->mResult.mapObjLists[kind] = mVisible[kind].data();
        cam->mResult.maObjCounts[kind] = uint32_t(mVisible[kind].size());
    }

    // The effects live on the host's heap: the engine heap of the test is
    // the graphics manager's.
    GOEmitter& Emitter(uint32_t flags, const BUVector3& centre)
    {
        host::SystemAllocationScope system;
        // The size is read before the new element is added, so the identifiers run 0xE0, 0xE1 and
        // so on.
        GOEmitter& emitter = *mEmitters.emplace_back(std::make_unique<GOEmitter>(0xE0 + unsigned(mEmitters.size())));
        emitter.flags = flags;
        Place(emitter.clipBox, centre);
        return emitter;
    }

    // A GL trail of two frames, one unit apart from centre on.
    GRMotionTrail& Trail(const BUVector3& centre)
    {
        host::SystemAllocationScope system;
        GRMotionTrail& trail = *mTrails.emplace_back(std::make_unique<GRMotionTrail>());
        // ASSERT cannot be used in a function that returns a value, hence EXPECT.
        EXPECT_TRUE(trail.InitGL(mTrailType->GetHandle(), 0.0f));
        // The trail's own registration is dropped before Place overwrites mpEntry, through which
        // the clippable knows its entry.
        gpClippingMgrPtr->UnregisterClippable(static_cast<GRClippableObjBox*>(&trail.GetClipBox()));
        // A point stays pending until an update turns it into a frame, so each one is followed by
        // its own update to get two frames.
        for (const BUVector3& point : {centre, centre + BUVector3(1, 0, 0)}) {
            trail.AddGLPosition(point);
            trail.UpdateGLTrail(kTrailStep);
        }
        Place(trail.GetClipBox(), centre);
        return trail;
    }

    // A web of the graphics manager's, placed by the test; its update
    // requests are served at once.
    GRWebBC& Web()
    {
        const BUVector3 line[2] = {BUVector3(0, 0, 0), BUVector3(1, 0, 0)};
        GRWebBC& web = *gpWebMgrPtr->GetWeb(gpWebMgrPtr->AddWeb(2, line, 0.1f, kNoResourceHandle));
        gpClippingMgrPtr->UnregisterClippable(static_cast<GRClippableObjBox*>(&web.GetClipBox()));
        Place(web.GetClipBox(), BUVector3(0, 0, 0));
        // Serving the request of the new web here means that an update range seen later comes from
        // drawing.
        gpWebMgrPtr->Update(0.0f);
        return web;
    }

    // Gives just the names of the traced calls, in the order they were made.
    std::vector<std::string> Calls() const
    {
        std::vector<std::string> calls;
        for (const TraceEntry& entry : mTrace)
            calls.push_back(entry.call);
        return calls;
    }

    GRMainCamera* mCamera = nullptr;
    std::vector<std::unique_ptr<GOEmitter>> mEmitters;
    std::vector<std::unique_ptr<GRMotionTrail>> mTrails;
    std::unique_ptr<RZMotionTrail> mTrailType;
    std::vector<std::unique_ptr<GRClipEntryBoxObj>> mEntries;
    std::vector<GRObjClipResult> mVisible[GRCLIPOBJ_COUNT];
    std::vector<GRClippable*> mPlaced;
};

struct EmitterCase {
    const char* name;
    uint32_t renderFlags;
    uint32_t flags;
    uint32_t parentFlags;      // 0: no parent
    uint32_t grandparentFlags; // 0: no grandparent
    // Zero means no limit: the plain emitter is queued at distance 50.
    float maxDistance;
    float distance;
    bool queued;
};

TEST_F(GRRenderEffectsTest, EmittersAreQueuedUnlessASkipRuleHolds)
{
    // Each refused case differs from an accepted one in a single condition. 0x3B is the low six
    // bits without 0x4, so it shows that those other flags do not matter. The limit is inclusive:
    // 10.0 of 10.0 is queued, 10.5 is not. The parent cases show that the whole chain is examined,
    // up to the grandparent.
    const EmitterCase cases[] = {
        {"a plain emitter", 0, kActive, 0, 0, 0.0f, 50.0f, true},
        {"render flag 0x4", 0x4, kActive, 0, 0, 0.0f, 5.0f, false},
        {"render flag 0x40", 0x40, kActive, 0, 0, 0.0f, 5.0f, false},
        {"other render flags", 0x3B, kActive, 0, 0, 0.0f, 5.0f, true},
        {"inactive", 0, GOGameObj::kFlagActive, 0, 0, 0.0f, 5.0f, false},
        {"removed", 0, kActive | GOGameObj::kFlagKilled, 0, 0, 0.0f, 5.0f, false},
        {"under active parents", 0, kActive, kActive, kActive, 0.0f, 5.0f, true},
        {"under an inactive parent", 0, kActive, GOGameObj::kFlagInRange, 0, 0.0f, 5.0f, false},
        {"under a removed grandparent", 0, kActive, kActive, kActive | GOGameObj::kFlagKilled, 0.0f, 5.0f, false},
        {"within its distance", 0, kActive, 0, 0, 10.0f, 10.0f, true},
        {"beyond its distance", 0, kActive, 0, 0, 10.0f, 10.5f, false},
    };
    // With an identity camera this is (2, 0, 4). Its depth along the view is 4, while its straight
    // distance is about 4.47, so the sort key check below can tell the two apart.
    const BUVector3 centre = Forward() * 4.0f + BUVector3(2, 0, 0);
    for (const EmitterCase& c : cases) {
        GOEmitter& emitter = Emitter(kActive, centre);
        emitter.emitterFlags = c.renderFlags;
        emitter.flags = c.flags;
        emitter.clipDistance = c.maxDistance;
        if (c.parentFlags != 0) {
            GOEmitter& parent = Emitter(c.parentFlags, centre);
            emitter.sourceEmitter = &parent;
            // The link to the parent is made by hand, so the parent's count of instances is raised
            // by hand with it.
            ++parent.instanceCount;
            if (c.grandparentFlags != 0) {
                parent.sourceEmitter = &Emitter(c.grandparentFlags, centre);
                ++parent.sourceEmitter->instanceCount;
            }
        }
        // Only the emitter under test is put in view. Its parents, and the emitters of earlier
        // cases, still exist but are not in the list.
        See(GOEmitter::kClipKind, {{&emitter.clipBox, c.distance}});
        GRTransparencyList list;
        list.Begin(GRGraphicsMgrImp::kTransparencyCapacity);
        gpGraphicsMgrPtr->RenderEmitters(mCamera, &list);
        // Stops the test on a wrong count, so entry 0 is read only when it exists.
        ASSERT_EQ(list.muiCount, c.queued ? 1u : 0u) << c.name;
        if (c.queued) {
            const TransSortEntry& entry = list.mpEntries[0];
            EXPECT_EQ(entry.mucKind, TransSortEntry::kParticles) << c.name;
            EXPECT_EQ(entry.mpObject, &emitter) << c.name;
            EXPECT_FLOAT_EQ(entry.mfKey, centre.Dot(Forward())) << c.name;
            EXPECT_FLOAT_EQ(entry.mfValue1, 1.0f) << c.name;
            // The distance from the clip result is carried separately from the key, which is the
            // depth.
            EXPECT_FLOAT_EQ(entry.mValue2.mf, c.distance) << c.name;
        }
        list.End();
    }
}

// Every pass has something to do: the passes run in order, the webs in
// one run, then list B, then list A far to near (emitter, object, trail).
TEST_F(GRRenderEffectsTest, EveryPassOfACameraRunsInOrder)
{
    // These serve as identities: only their addresses are compared. They are static because the
    // hook is a lambda without captures, which can still name statics.
    static int sNearA = 0, sFarB = 0;
    smpfnQueueHook = [](GRCamera*, GRTransparencyList* a, GRTransparencyList* b) {
        TransSortEntry entry;
        entry.mucKind = TransSortEntry::k3dObject;
        entry.mpObject = &sNearA;
        entry.mfKey = 1.0f;
        a->Add(entry);
        // The entry is reused, so the object for list B has the same kind and key as the one for
        // list A. Which list it is in decides the order, not the key.
        entry.mpObject = &sFarB;
        b->Add(entry);
    };
    // Replaces the object draw with a trace entry, which is enough to see the order without a real
    // model.
    GRObjectDraw::smpfnDraw = [](GO3dObj* object, unsigned, GRCamera*, float, unsigned, unsigned) {
        TraceCall("Render3dObject", object);
    };
    // The emitter at 3, the object's key of 1 and the trail at -3 fix the far-to-near order. The
    // trail may lie behind the camera because See decides what is visible.
    GOEmitter& emitter = Emitter(kActive, Forward() * 3.0f);
    GRMotionTrail& trail = Trail(Forward() * -3.0f);
    // This web is never put in view. The expected update range of 1 to 2 leaves it out, which
    // shows that a web asks for an update only by being drawn.
    Web();
    GRWebBC& first = Web();
    GRWebBC& second = Web();
    See(GOEmitter::kClipKind, {{&emitter.clipBox, 3.0f}});
    See(GRMotionTrail::kClipKind, {{&trail.GetClipBox(), 3.0f}});
    See(GRWebBC::kClipKind, {{&first.GetClipBox(), 1.0f}, {&second.GetClipBox(), 2.0f}});
    // Calls traced during the set-up are dropped, so the list holds those of RenderCam alone.
    mTrace.clear();
    gpGraphicsMgrPtr->RenderCam(mCamera, GRMainCamera::kAllPasses);
    // The two object draws are those of list B and list A. The emitter, the trail and the webs add
    // no entry here, so the trail and webs are checked through their own state below.
    const std::vector<std::string> expected = {
        "RenderOctrees", "Render3dObject", "Render3dObject",
    };
    EXPECT_EQ(Calls(), expected);
    EXPECT_EQ(TraceOf({"Render3dObject"})[0].who, &sFarB) << "list B first";
    EXPECT_EQ(trail.GetBuffers().indexCount, kTwoFrameRibbonIndices) << "the trail was drawn";
    EXPECT_EQ(gpWebMgrPtr->GetUpdateLow(), 1u) << "the drawn webs asked for an update";
    EXPECT_EQ(gpWebMgrPtr->GetUpdateHigh(), 2u);
    // Work memory taken during the passes must all have been given back.
    EXPECT_EQ(mRecord.mWorkBuffer.GetUsed(), 0u);
}

// A pass left out of the flags does nothing; no web in view opens no run.
TEST_F(GRRenderEffectsTest, PassesRunOnlyForTheirFlagsAndWhatIsInView)
{
    GOEmitter& emitter = Emitter(kActive, Forward());
    GRMotionTrail& trail = Trail(Forward());
    See(GOEmitter::kClipKind, {{&emitter.clipBox, 1.0f}});
    See(GRMotionTrail::kClipKind, {{&trail.GetClipBox(), 1.0f}});
    mTrace.clear();
    // The emitter is in view but its pass is not asked for; the web pass is asked for but has no
    // web in view. The trail is the one thing left to draw, and its index count shows that it was.
    gpGraphicsMgrPtr->RenderCam(mCamera, GRGraphicsMgrImp::kPassWebs | GRGraphicsMgrImp::kPassTrails);
    EXPECT_TRUE(Calls().empty());
    EXPECT_EQ(trail.GetBuffers().indexCount, kTwoFrameRibbonIndices);
    mTrace.clear();
    gpGraphicsMgrPtr->RenderCam(mCamera, GRGraphicsMgrImp::kPassEmitters | GRGraphicsMgrImp::kPassDecals);
    EXPECT_TRUE(Calls().empty()) << "no decal groups, no decal pass";
}

TEST_F(GRRenderEffectsTest, TheFrameUpdatesTheEffectManagers)
{
    ASSERT_NE(gpMotionTrailMgrPtr, nullptr) << "the graphics manager owns the trails";
    const int gl = gpMotionTrailMgrPtr->CreateNewGLTrail(mTrailType->GetHandle(), 0.0f);
    ASSERT_NE(gl, GRMotionTrailMgrBC::kNoSlot);
    gpMotionTrailMgrPtr->GetGLTrail(gl)->AddGLPosition(BUVector3(1, 2, 3));
    ASSERT_NE(gpFoliageMgrPtr, nullptr) << "the graphics manager owns the foliage";
    const romwriter::Bytes bytes = romwriter::FoliageChunk(1, 0, 0).Build();
    // The stream takes a pointer to non-const data, but it is opened for reading, so the bytes are
    // not changed.
    BUMemStream stream(const_cast<uint8_t*>(bytes.data()), static_cast<unsigned int>(bytes.size()), BUStream::kAccRead);
    LDChunk chunk;
    GRFoliageInfo foliage;
    // The chunk must be read first, since Load takes it as input; the && keeps that order and
    // skips Load if reading fails.
    ASSERT_TRUE(chunk.Read(stream) && foliage.Load(chunk, stream, 0));
    ASSERT_TRUE(gpFoliageMgrPtr->Register(&foliage));
    gpGraphicsMgrPtr->Update(1.0f / 60.0f);
    gpGraphicsMgrPtr->Update(1.0f / 60.0f);
    // Two updates of a sixtieth of a second at 1.9 per second bring the phase to about 0.063.
    EXPECT_FLOAT_EQ(foliage.GetObject(GRFoliageInfo::kFirstGroup, 0)->GetSwayPhaseA(), 1.9f * 2.0f / 60.0f);
    gpFoliageMgrPtr->Unregister(&foliage);
    // One point was added, so two updates still leave one frame: the second has nothing pending to
    // turn into another.
    EXPECT_EQ(gpMotionTrailMgrPtr->GetGLTrail(gl)->GetSystem().GetFrames().GetLiveCount(), 1u)
        << "the pending point became a frame";
    gpMotionTrailMgrPtr->DestroyGLTrail(gl);
    const BUVector3 line[2] = {BUVector3(0, 0, 0), BUVector3(1, 0, 0)};
    const int web = gpWebMgrPtr->AddWeb(2, line, 0.1f, kNoResourceHandle);
    ASSERT_NE(web, GRWebMgrBC::kNoWeb);
    // The web was added after the first two updates, so it is this one that has to build it.
    gpGraphicsMgrPtr->Update(1.0f / 60.0f);
    EXPECT_EQ(gpWebMgrPtr->GetWeb(web)->GetSampleCount(), 2u) << "the new web was rebuilt";
    // Once served, the request is gone and the range is empty again.
    EXPECT_EQ(gpWebMgrPtr->GetUpdateLow(), GRWebMgrBC::kNoUpdate);
    gpWebMgrPtr->RemoveWeb(web);
}

} // namespace

} // namespace GRRenderEffectsTest_cpp
