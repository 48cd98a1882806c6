/*
 * Exercises motion trails on game objects and free-standing GL trails, through managers built anew
 * for the test and reached by global pointers. The fixture supplies the trail resource, objects
 * with a three-bone skeleton and load infos. A test adds trails to an object, moves its head bone
 * by writing the world matrix, and steps the manager, which samples frames that the renderer's
 * static functions turn into indices and vertices. The clipping manager is built before the trail
 * manager and outlives it. The ring and the ribbon of one long swing are compared with approved
 * text, other results with numbers worked out here.
 */
#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Engine/Animation/ANAnimationHandler.h"
#include "Engine/GameObj/GO3dObj.h"
#include "Engine/GameObj/GO3dObjSourceInfo.h"
#include "Engine/GameObj/GOGameObjTestFixture.h"
#include "Engine/Graphics/3ds/Render/Effects/GRRenderMotionTrail.h"
#include "Engine/Graphics/Clipping/3ds/GRClippingMgrImp.h"
#include "Engine/Graphics/FX/GRMotionTrail.h"
#include "Engine/Graphics/FX/GRMotionTrailMgrBC.h"
#include "Engine/Resources/RZHierarchy.h"
#include "Engine/Resources/RZModelTestFixture.h"
#include "Engine/Resources/RZMotionTrail.h"
#include "support/GoldenText.h"

namespace GRMotionTrailMgrBCTest_cpp {

namespace {

using namespace romwriter;

constexpr uint32_t kSkeleton = 0x7A11;
constexpr float kStep = 1.0f / 60.0f;
// This is the head's index in the list from TrailBones, which both the load info and Swing use to
// pick the bone.
constexpr unsigned kHead = 2;
constexpr int kSwingFrames = 60;
constexpr float kSwingRate = 0.1f;
// The head rests two steps of 1 above the root, so a swing at this radius starts from its rest
// position.
constexpr float kSwingRadius = 2.0f;

// Root at the origin, a spine one up, a head one further up.
std::vector<HierarchyNode> TrailBones()
{
    HierarchyNode root;
    root.nameCRC = 0xC0;
    HierarchyNode spine;
    spine.nameCRC = 0xC1;
    // Parents are given by index into the returned list, root 0 and spine 1, so the order of the
    // nodes matters. The offsets are local and add up: the head rests at (0, 2, 0).
    spine.parent = 0;
    spine.local = TranslationMatrix(0, 1, 0);
    HierarchyNode head;
    head.nameCRC = 0xC2;
    head.parent = 1;
    head.local = TranslationMatrix(0, 1, 0);
    return {root, spine, head};
}

void ExpectGolden(const std::string& name, const std::string& text)
{
    golden::ExpectText("tests/Engine/Graphics/golden", name, text);
}

using golden::Fixed;

class GRMotionTrailMgrBCTest : public RZModelTestT<GOGameObjTestFixture> {
protected:
    void SetUp() override
    {
        RZModelTestT<GOGameObjTestFixture>::SetUp();
        // The clipping manager and its global come first, so that they are there for the trail
        // manager and for the clip boxes of trails made later.
        mClipping = std::make_unique<GRClippingMgrImp>();
        gpClippingMgrPtr = mClipping.get();
        mManager = std::make_unique<GRMotionTrailMgrBC>();
        gpMotionTrailMgrPtr = mManager.get();
        mType = std::make_unique<RZMotionTrail>(RZResource::kUnnamed, true);
        RZMotionTrail::Values values;
        values.frameLife = 0.5f;
        values.sampleFrequency = 30.0f;
        values.superSamples = 1;
        values.uScrollRate = 1.0f;
        // The ends rise from 0.3 over 0.6 to 1.0, which gives three sections of lengths 0.3, 0.3
        // and 0.4; the colour test below depends on these numbers.
        values.sectionEnds[0] = 0.3f;
        values.sectionEnds[1] = 0.6f;
        values.sectionEnds[2] = 1.0f;
        mType->SetValues(values);
    }

    void TearDown() override
    {
        // Objects are deleted newest first, so a copy goes before the source it was made from, and
        // all of them go while the manager that holds their slots still exists. Manager, resource
        // and clipping manager follow in that order.
        for (auto it = mObjects.rbegin(); it != mObjects.rend(); ++it)
            delete *it;
        mObjects.clear();
        mManager.reset();
        gpMotionTrailMgrPtr = nullptr;
        mType.reset();
        gpClippingMgrPtr = nullptr;
        mClipping.reset();
        RZModelTestT<GOGameObjTestFixture>::TearDown();
    }

    // An active, registered object; with a skeleton of its own unless told.
    GO3dObj* Object(bool skeleton = true)
    {
        RZHierarchy* hierarchy = nullptr;
        if (skeleton) {
            // The name counts up with the objects made so far, so a second object loads 0x7A12 and
            // does not find the first one's hierarchy. Objects without a skeleton are counted too.
            const uint32_t name = kSkeleton + uint32_t(mObjects.size());
            EXPECT_TRUE(LoadLibrary(kChunkHierarchyLibrary, {HierarchyRecord(name, {HierarchyNodesChunk(TrailBones()),
                                                                                    HierarchyFlagsChunk(0)})}));
            hierarchy = Find<RZHierarchy>(CM_RESOURCE_HIERARCHY, name);
        }
        GO3dObj* object = new GO3dObj(0x0C1);
        // The object is noted before anything about it is checked, so TearDown deletes it even if
        // a later expectation fails.
        mObjects.push_back(object);
        EXPECT_TRUE(object->AllocateGeometryHierarchy(nullptr, hierarchy, 0));
        object->worldMatrix.SetIdentity();
        // The flags are set by hand to make the object count as active and registered, without
        // going through a registration.
        object->flags |= GOGameObj::kFlagsFullyActive | GOGameObj::kFlagRegistered;
        return object;
    }

    // One point half a unit above the head bone.
    GRMotionTrailLoadInfo HeadInfo(uint32_t flags = GRMotionTrailBC::kFlagEnabled) const
    {
        // Flags of 0 give a trail that starts switched off, which the test of the enable switch
        // needs. The offset is in the head bone's space, so the point turns along with the bone.
        GRMotionTrailLoadInfo info;
        info.muiFlags = flags;
        info.muiResource = mType->GetHandle();
        info.muiBoneCount = 1;
        info.mauiBones[0] = kHead;
        info.maOffsets[0] = BUVector3(0.0f, 0.5f, 0.0f);
        return info;
    }

    // The head swung around the root by the angle.
    static void Swing(GO3dObj& object, float angle)
    {
        // The bone's world matrix is written directly, with no animation run. It starts from
        // identity, so the angle is absolute and does not add up over calls: 0 puts the head at
        // (0, 2, 0), a quarter turn at (-2, 0, 0).
        BUMatrix& head = object.sourceInfo->frames[kHead].mWorld;
        head.SetIdentity();
        head.Rotate(BUVector3(0.0f, 0.0f, 1.0f), angle);
        head.SetRow(BUMatrix::kTranslationRow,
                    BUVector3(-kSwingRadius * std::sin(angle), kSwingRadius * std::cos(angle), 0.0f));
    }

    std::unique_ptr<GRClippingMgrImp> mClipping;
    std::unique_ptr<GRMotionTrailMgrBC> mManager;
    std::unique_ptr<RZMotionTrail> mType;
    std::vector<GO3dObj*> mObjects;
};

TEST_F(GRMotionTrailMgrBCTest, ObjectSlotsAreAFixedTableWhoseUsedRangeShrinksFromTheTop)
{
    // One object may hold any number of slots, so a single one without a skeleton is enough to
    // fill the table.
    GO3dObj* object = Object(false);
    for (int i = 0; i < GRMotionTrailMgrBC::kSlots; ++i)
        ASSERT_EQ(mManager->Add3dObjHandle(object), i);
    EXPECT_EQ(mManager->Add3dObjHandle(object), GRMotionTrailMgrBC::kNoSlot) << "the 2049th";
    // Slot 2047 is still in use above the gap, so the range stays at 2048. Once 2047 goes too, the
    // range drops over both empty slots to 2046.
    mManager->Remove3dObjHandle(2046);
    EXPECT_EQ(mManager->GetUsedRange(), 2048u);
    mManager->Remove3dObjHandle(2047);
    EXPECT_EQ(mManager->GetUsedRange(), 2046u) << "past the empty slot below";
    // These are the nearest numbers outside the table, -1 and 2048. Removing them does nothing,
    // and the getters answer with 0 or null.
    for (const int bad : {-1, GRMotionTrailMgrBC::kSlots}) {
        mManager->Remove3dObjHandle(bad);
        EXPECT_EQ(mManager->GetMotionTrailCount(bad), 0u);
        EXPECT_EQ(mManager->GetMotionTrail(bad, 0), nullptr);
        EXPECT_EQ(mManager->GetMotionTrailsTimeScale(bad), 0.0f);
    }
    // Slots are emptied from the bottom, so slot 2045 goes last and the range then has to fall
    // past all the empty ones below it.
    for (int i = 0; i < 2046; ++i)
        mManager->Remove3dObjHandle(i);
    EXPECT_EQ(mManager->GetUsedRange(), 0u);
}

TEST_F(GRMotionTrailMgrBCTest, BadTimeScalesLeaveTheScale)
{
    const int slot = mManager->Add3dObjHandle(Object(false));
    // The scale is first moved to 0.5, a value that can be told from a rejected one. NaN is in the
    // list because it compares false with everything, so a plain test for zero or less would let
    // it through.
    mManager->SetMotionTrailsTimeScale(slot, 0.5f);
    for (const float bad : {0.0f, -1.0f, std::numeric_limits<float>::infinity(), std::nanf("")}) {
        mManager->SetMotionTrailsTimeScale(slot, bad);
        EXPECT_FLOAT_EQ(mManager->GetMotionTrailsTimeScale(slot), 0.5f) << bad;
    }
}

TEST_F(GRMotionTrailMgrBCTest, TrailsNeedASkeletonAndIndexMinusOneSwitchesThemAll)
{
    GO3dObj* bare = Object(false);
    const GRMotionTrailLoadInfo infos[2] = {HeadInfo(0), HeadInfo(0)};
    bare->AddMotionTrails(2, infos, nullptr);
    EXPECT_EQ(bare->GetMotionTrailCount(), 0u) << "no skeleton, no trails";

    GO3dObj* object = Object();
    object->AddMotionTrails(2, infos, nullptr);
    ASSERT_EQ(object->GetMotionTrailCount(), 2u);
    // With two trails the last index is 1, so 2 is the first one out of range and must switch
    // nothing. Only the special index, -1, stands for the whole list.
    object->SetTrailEnable(true, 2);
    for (unsigned i = 0; i < 2; ++i)
        EXPECT_EQ(object->GetMotionTrail(i)->GetFlags() & GRMotionTrailBC::kFlagEnabled, 0u) << "index = count";
    object->SetTrailEnable(true, GRMotionTrailMgrBC::kAllTrails);
    for (unsigned i = 0; i < 2; ++i)
        EXPECT_NE(object->GetMotionTrail(i)->GetFlags() & GRMotionTrailBC::kFlagEnabled, 0u) << "index -1";
    object->SetTrailPause(true, 1);
    EXPECT_FALSE(object->GetMotionTrail(0)->IsPaused());
    EXPECT_TRUE(object->GetMotionTrail(1)->IsPaused());
}

TEST_F(GRMotionTrailMgrBCTest, AFollowingTrailSavesTheStepsOfSkippedAnimationFrames)
{
    GO3dObj* object = Object();
    const GRMotionTrailLoadInfo info = HeadInfo(GRMotionTrailBC::kFlagEnabled | GRMotionTrailBC::kFlagFollowAnim);
    object->AddMotionTrails(1, &info, nullptr);
    GRMotionTrail& trail = *object->GetMotionTrail(0);
    ANAnimationHandler* handler = object->GetAnimHandlerInstancePtr();
    ASSERT_NE(handler, nullptr);
    // The handler's frame number tells the trail whether the animation ran: with 0xFFFFFFFF the
    // step counts as skipped and PreUpdate returns false, with the 0 set below it goes ahead.
    handler->muiLastUpdateFrame = 0xFFFFFFFFu;
    for (int skipped = 0; skipped < 2; ++skipped) {
        // PreUpdate takes the step by reference and may enlarge it, so every call gets a new one.
        float step = kStep;
        EXPECT_FALSE(trail.PreUpdate(step));
    }
    EXPECT_FLOAT_EQ(trail.GetPendingStep(), 2.0f * kStep);
    handler->muiLastUpdateFrame = 0;
    float step = kStep;
    EXPECT_TRUE(trail.PreUpdate(step));
    // Two saved steps and the current one make 3/60 = 0.05. The saved time is then back at 0, so
    // it cannot be added a second time.
    EXPECT_FLOAT_EQ(step, 3.0f * kStep) << "both saved steps are added";
    EXPECT_EQ(trail.GetPendingStep(), 0.0f);
}

TEST_F(GRMotionTrailMgrBCTest, GLTrailRangeShrinksOnlyWhenTheLastSlotGoes)
{
    EXPECT_EQ(mManager->CreateNewGLTrail(kNoResourceHandle, 0.0f), GRMotionTrailMgrBC::kNoSlot);
    for (int i = 0; i < GRMotionTrailMgrBC::kGLSlots; ++i)
        ASSERT_EQ(mManager->CreateNewGLTrail(mType->GetHandle(), 0.0f), i);
    EXPECT_EQ(mManager->CreateNewGLTrail(mType->GetHandle(), 0.0f), GRMotionTrailMgrBC::kNoSlot) << "all used";
    // Slot 255 is the last of 256, so freeing it lowers the range, while freeing 100 leaves a hole
    // inside it.
    mManager->DestroyGLTrail(255);
    EXPECT_EQ(mManager->GetGLUsedRange(), 255u);
    mManager->DestroyGLTrail(100);
    EXPECT_EQ(mManager->GetGLUsedRange(), 255u) << "not the last slot";
    // Going down from the top, the freed slot is the last one in use. Slot 100 is already empty
    // when the loop gets there, and the range must still come down to 10.
    for (int i = 254; i >= 10; --i)
        mManager->DestroyGLTrail(i);
    ASSERT_EQ(mManager->GetGLUsedRange(), 10u);
    mManager->DestroyGLTrail(3);
    EXPECT_EQ(mManager->GetGLUsedRange(), 10u) << "slot 3 of 10";
    EXPECT_EQ(mManager->GetGLTrail(3), nullptr);
    EXPECT_EQ(mManager->GetGLTrail(256), nullptr);
    // Slots 0 to 2 are in use, so the hole at 3 is filled before anything is added at the end of
    // the range.
    EXPECT_EQ(mManager->CreateNewGLTrail(mType->GetHandle(), 0.0f), 3) << "the first free slot";
}

TEST_F(GRMotionTrailMgrBCTest, AnOpacityOverrideHoldsAtAnyDistance)
{
    GRMotionTrail* trail = mManager->GetGLTrail(mManager->CreateNewGLTrail(mType->GetHandle(), 0.0f));
    ASSERT_NE(trail, nullptr);
    trail->SetGLOpacity(0.5f);
    // The result is compared exactly, since the override is returned as it was set and is not
    // multiplied by a fade, even a million units away.
    for (const float distance : {0.0f, 10.0f, 1.0e6f})
        EXPECT_EQ(trail->GetOpacity(mType.get(), nullptr, distance), 0.5f) << distance;
}

TEST_F(GRMotionTrailMgrBCTest, ColourSectionsAndFactorsFollowTheSectionEnds)
{
    GRMotionTrail* trail = mManager->GetGLTrail(mManager->CreateNewGLTrail(mType->GetHandle(), 0.0f));
    ASSERT_NE(trail, nullptr);
    struct Case {
        float x;
        unsigned section;
        float factor;
    };
    // The factor is the way through the section: 0.15 / 0.3, (0.45 - 0.3) / 0.3 and (0.8 - 0.6) /
    // 0.4 all give 0.5. A position of 1.5 lies past the last end and is held at section 2 with a
    // factor of 1.
    for (const Case& c : {Case{0.15f, 0, 0.5f}, Case{0.45f, 1, 0.5f}, Case{0.8f, 2, 0.5f}, Case{1.5f, 2, 1.0f}}) {
        // Both outputs start at values no case expects, so a call that leaves them unset is
        // noticed.
        float factor = 0.0f;
        unsigned section = 9;
        trail->GetColorFactorAndSection(c.x, factor, section);
        EXPECT_EQ(section, c.section) << c.x;
        EXPECT_NEAR(factor, c.factor, 1e-5f) << c.x;
    }
}

TEST_F(GRMotionTrailMgrBCTest, ACopyDrawsItsSourcesFramesAndTakesItsBoxSeenFromItsOwner)
{
    GO3dObj* source = Object();
    const GRMotionTrailLoadInfo info = HeadInfo();
    source->AddMotionTrails(1, &info, nullptr);
    GO3dObj* copy = Object();
    copy->worldMatrix.SetRow(BUMatrix::kTranslationRow, BUVector3(10.0f, 0.0f, 0.0f));
    // No infos are passed: the copy takes the number of its trails from the source object.
    copy->AddMotionTrails(0, nullptr, source);
    ASSERT_EQ(copy->GetMotionTrailCount(), 1u);
    GRMotionTrail& trail = *copy->GetMotionTrail(0);
    EXPECT_NE(trail.GetFlags() & GRMotionTrailBC::kFlagCopy, 0u);
    EXPECT_EQ(source->GetMotionTrail(0)->GetCopyCount(), 1u);
    // Only the source's head moves. The copy's box still has to follow, so it must be derived from
    // the source's box in the same updates.
    for (int i = 0; i < 4; ++i) {
        Swing(*source, 0.3f * float(i));
        mManager->Update(kStep * 3.0f);
    }
    EXPECT_EQ(trail.GetSystem().GetNewest(), nullptr) << "a copy samples nothing itself";
    const BUBox& from = source->GetMotionTrail(0)->GetClipBox().GetBoundingVolume();
    const BUBox& box = trail.GetClipBox().GetBoundingVolume();
    // The source's owner stands at the origin and the copy's at x = 10, so the box is shifted by
    // 10 and keeps its size.
    EXPECT_NEAR(box.mCenter.x, from.mCenter.x + 10.0f, 1e-4f);
    EXPECT_NEAR(box.mHalfExtents.y, from.mHalfExtents.y, 1e-4f);
    GRMTVtxBufParams params;
    ASSERT_TRUE(GRRenderMotionTrail::BuildParams(&trail, nullptr, 0.0f, params));
    // The source's frames are drawn again under a matrix of the copy's own, which carries the
    // shift of 10; no vertices are sampled for the copy.
    EXPECT_EQ(params.trail, source->GetMotionTrail(0)) << "the source's frames";
    EXPECT_TRUE(params.ownMatrix);
    EXPECT_NEAR(params.matrix.GetRow(BUMatrix::kTranslationRow).x, 10.0f, 1e-4f);

    source->SetTrailEnable(false, 0);
    mManager->Remove3dObjHandle(source->motionTrailHandle);
    // The slot has just been given back, so the handle is cleared to keep the object from naming a
    // slot that another object may get.
    source->motionTrailHandle = GRMotionTrailMgrBC::kNoSlot;
    EXPECT_EQ(trail.GetSource(), nullptr) << "the copy lets a removed source go";
}

TEST_F(GRMotionTrailMgrBCTest, AnimationSubStepsAddSuperSampleFramesToTheOwnersTrails)
{
    GO3dObj* object = Object();
    const GRMotionTrailLoadInfo info = HeadInfo();
    object->AddMotionTrails(1, &info, nullptr);
    GRMotionTrail& trail = *object->GetMotionTrail(0);
    // A step of 3/60 = 0.05 is longer than the 1/30 between samples, so the trail has a frame
    // before the sub-step is added.
    mManager->Update(kStep * 3.0f);
    const uint32_t before = trail.GetSystem().GetFrames().GetLiveCount();
    ASSERT_GT(before, 0u);
    // The head is moved between the update and the sub-step, so the extra frame is taken at a new
    // place. The resource asks for one super sample, and one call adds exactly one flagged frame.
    Swing(*object, 0.5f);
    mManager->SuperSample(object, kStep, 0, kStep * 0.5f);
    EXPECT_EQ(trail.GetSystem().GetFrames().GetLiveCount(), before + 1);
    EXPECT_NE(trail.GetSystem().GetNewest()->flags & GRMotionTrailFrame::kFlagSuperSample, 0u);
    EXPECT_EQ(trail.GetSystem().GetLatestSuperSampleCount(), 1u);
}

// A bone swinging for 60 frames: the frame ring and the ribbon built from it
// against their approved dumps.
TEST_F(GRMotionTrailMgrBCTest, ASwingingBoneLeavesTheApprovedRingAndRibbon)
{
    GO3dObj* object = Object();
    const GRMotionTrailLoadInfo info = HeadInfo();
    object->AddMotionTrails(1, &info, nullptr);
    GRMotionTrail& trail = *object->GetMotionTrail(0);
    for (int frame = 0; frame < kSwingFrames; ++frame) {
        // The angle is itself a sine: its argument runs from 0 to 5.9, just short of a full turn,
        // so the head swings 1 radian to one side, back, and 1 radian to the other.
        Swing(*object, std::sin(float(frame) * kSwingRate));
        mManager->Update(kStep);
    }
    const GRTrailSystem& system = trail.GetSystem();
    std::string ring =
        "live " + std::to_string(system.GetFrames().GetLiveCount()) + " length " + Fixed(system.GetLength()) + "\n";
    // The walk goes from the newest frame to older ones and also stops at a frame that is no
    // longer live, since a link in the ring may lead to one that has expired.
    for (const GRMotionTrailFrame* f = system.GetNewest(); f != nullptr && f->IsLive(); f = f->older) {
        // The trail has one bone, so the first position is the only one a frame holds.
        const BUVector3 p = system.GetPos(f)[0];
        ring += std::to_string(system.GetFrames().IndexOf(f)) + " life " + Fixed(f->life) + " u " + Fixed(f->u) +
                " flags " + std::to_string(f->flags) + " length " + Fixed(f->length) + " at " + Fixed(p.x) + " " +
                Fixed(p.y) + " " + Fixed(p.z) + "\n";
    }
    ExpectGolden("TrailSwingRing.txt", ring);

    GRMTVtxBufParams params;
    ASSERT_TRUE(GRRenderMotionTrail::BuildParams(&trail, nullptr, 0.0f, params));
    const uint32_t n = GRRenderMotionTrail::CountChain(params.first);
    const uint32_t p = GRRenderMotionTrail::VerticesPerFrame(params.pointsPerFrame);
    // The writers below get bare pointers and no sizes, so both buffers must be sized beforehand
    // from the same p and n: p vertices for each of the n frames in the chain.
    std::vector<uint16_t> indices(GRRenderMotionTrail::IndexCount(p, n));
    std::vector<GRMotionTrailVtx3DS> vertices(size_t(p) * n);
    GRRenderMotionTrail::WriteIndices(indices.data(), p, n);
    GRRenderMotionTrail::GenerateVtxBuffer(vertices.data(), params);
    std::string ribbon = "indices";
    for (const uint16_t index : indices)
        ribbon += " " + std::to_string(index);
    ribbon += "\n";
    for (const GRMotionTrailVtx3DS& v : vertices) {
        for (const float value : v.position)
            ribbon += Fixed(value) + " ";
        for (const float value : v.next)
            ribbon += Fixed(value) + " ";
        ribbon += std::to_string(v.section) + " " + std::to_string(v.alpha) + " " + std::to_string(v.corner) + " " +
                  std::to_string(v.point) + "\n";
    }
    ExpectGolden("TrailSwingRibbon.txt", ribbon);
}

} // namespace

} // namespace GRMotionTrailMgrBCTest_cpp
