// A small world for the clip tests: a visibility manager with owners of
// every entry kind, frames of tree maintenance, one-camera clips, a brute
// force visible set to compare with, and a checker of the tree's links,
// counts and bounds.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <random>
#include <set>
#include <vector>

#include "Engine/Graphics/Clipping/GRClipCam.h"
#include "Engine/Graphics/Clipping/GRClipEntryKinds.h"
#include "Engine/Graphics/Clipping/GRClipEntryTests.h"
#include "Engine/Graphics/Clipping/GRClipTreeNode.h"
#include "Engine/Graphics/Clipping/3ds/GRClippingMgrImp.h"

namespace GRClipTestWorld {

// Result-list kinds the owners register with, one per entry type.
constexpr GRClipObjType_e kKindObjSphere = GRClipObjType_e(0);
// The kind is also the index into a camera result's object lists, see Owners, so the four values
// must differ for the entry types to be told apart.
constexpr GRClipObjType_e kKindSphere = GRClipObjType_e(2);
constexpr GRClipObjType_e kKindBox = GRClipObjType_e(4);
constexpr GRClipObjType_e kKindObjBox = GRClipObjType_e(5);

// A point p lies outside when normal · p + d is positive. With normal (1, 0, 0) and d = -2, x = 3
// gives 1 and is outside, x = 0 gives -2 and is inside.
inline BUPlane Plane(float nx, float ny, float nz, float d)
{
    BUPlane plane(BUVector3(nx, ny, nz), d);
    plane.Normalize();
    return plane;
}

// The six planes of the box [min, max], normals pointing out.
inline std::vector<BUPlane> BoxPlanes(const BUVector3& min, const BUVector3& max)
{
    // The order is lower then upper plane for x, y and z. Tests that keep only the first few
    // planes depend on it.
    return {Plane(-1, 0, 0, min.x), Plane(1, 0, 0, -max.x), Plane(0, -1, 0, min.y),
            Plane(0, 1, 0, -max.y), Plane(0, 0, -1, min.z), Plane(0, 0, 1, -max.z)};
}

// The lists own their objects through unique_ptr, so the raw pointers handed out by the Add
// methods stay valid when a list grows. Only one world should exist at a time, since each sets and
// clears the same global manager pointer.
class World {
public:
    World() { gpClippingMgrPtr = &mMgr; }
    ~World()
    {
        // The global is cleared first, so the calls below go straight to mMgr. The owners are
        // freed after this body, when none of them is registered any more.
        gpClippingMgrPtr = nullptr;
        for (auto& c : mObjSpheres)
            mMgr.UnregisterClippable(c.get());
        for (auto& c : mSpheres)
            mMgr.UnregisterClippable(c.get());
        for (auto& c : mBoxes)
            mMgr.UnregisterClippable(c.get());
        for (auto& c : mObjBoxes)
            mMgr.UnregisterClippable(c.get());
        for (auto& c : mEnv)
            mMgr.UnregisterClippable(c.get());
    }

    GRClipTree& Tree() { return mMgr.GetClipTree(); }
    // Fetch the root again after a frame: when the environment grows, the tree may start a new
    // root and keep the old one only as the drain root.
    GRClipTreeNode* Root() { return Tree().GetRoot(); }

    GRClippableObjSphere* AddObjSphere(const BUSphere& sphere, uint32_t mask = 0xF)
    {
        return Add(mObjSpheres, kKindObjSphere, sphere, mask);
    }
    GRClippableSphere* AddSphere(const BUSphere& sphere, uint32_t mask = 0xF)
    {
        return Add(mSpheres, kKindSphere, sphere, mask);
    }
    GRClippableBox* AddBox(const BUBox& box, uint32_t mask = 0xF) { return Add(mBoxes, kKindBox, box, mask); }
    GRClippableObjBox* AddObjBox(const BUBox& box, uint32_t mask = 0xF)
    {
        return Add(mObjBoxes, kKindObjBox, box, mask);
    }
    // Unlike the other owners, a piece of environment gets its box at registration. With mask 0 it
    // meets no camera mask but is still linked in the tree, so CheckTree counts it.
    GRClippableEnv* AddEnv(const BUBox& box, GRClipEnvKind_e kind, uint16_t mask = 0xF)
    {
        auto& c = mEnv.emplace_back(std::make_unique<GRClippableEnv>());
        mMgr.RegisterEnvironment(c.get(), kind, box, mask);
        return c.get();
    }

    // One frame of the clip's preparation: arrays managed, tree maintained.
    void Frame()
    {
        mMgr.ManageEntryArrays();
        Tree().Update();
    }
    void Frames(unsigned count)
    {
        for (unsigned i = 0; i < count; ++i)
            Frame();
    }

    // One camera through the whole clip; its results stay in cam.mResult.
    void Clip(GRClipCam& cam)
    {
        GRClipCam* cams[] = {&cam};
        // The tree opens the clip before the camera does, the broad phase precedes the narrow
        // phase, and EndClip gets the same camera array that was opened here.
        Tree().BeginClip(1, cams);
        cam.BeginClip(&mPrecalc, nullptr);
        Tree().BroadPhase(&mPrecalc, nullptr);
        Tree().NarrowPhase(&cam);
        Tree().EndClip(cams);
    }

    static GRClipCam Camera(const std::vector<BUPlane>& planes, uint32_t flags, uint32_t mask,
                            const BUVector3& origin = BUVector3(0, 0, 0), float scale = 1.0f)
    {
        GRClipCam cam;
        // The copy does not check its length: the caller must not pass more planes than maPlanes
        // holds.
        std::copy(planes.begin(), planes.end(), cam.maPlanes);
        cam.muiPlaneCount = static_cast<uint32_t>(planes.size());
        cam.muiFlags = flags;
        cam.muiCamMask = mask;
        cam.mDistanceOrigin = origin;
        cam.mfDistanceScale = scale;
        // Clip passes an array of one camera, so its slot is 0.
        cam.muiSlotIndex = 0;
        return cam;
    }

    // Owners reported in one result list.
    static std::set<const GRClippable*> Owners(const GRClipCamResult& result, unsigned kind)
    {
        // A set shows which owners were reported, not how often: an owner listed twice appears
        // once.
        std::set<const GRClippable*> owners;
        for (uint32_t i = 0; i < result.maObjCounts[kind]; ++i)
            owners.insert(result.mapObjLists[kind][i].mpClippable);
        return owners;
    }
    static std::set<const GRClippable*> EnvOwners(const GRClipCamResult& result)
    {
        // Meshes and instances end up in one set. An empty list adds nothing, even when its
        // pointer is null.
        std::set<const GRClippable*> owners(result.mppMeshes, result.mppMeshes + result.muiMeshCount);
        owners.insert(result.mppInstances, result.mppInstances + result.muiInstanceCount);
        return owners;
    }

    // Owners that the planes do not wholly exclude and whose mask meets camMask.
    template <class C>
    static std::set<const GRClippable*> BruteForce(const std::vector<std::unique_ptr<C>>& owners,
                                                   const std::vector<BUPlane>& planes, uint32_t camMask)
    {
        std::set<const GRClippable*> visible;
        for (const auto& c : owners) {
            const auto* entry = c->GetEntry();
            // An owner without a node is not linked in the tree, so the clip cannot report it and
            // it must not be expected here.
            if (!(GRClipEntryCamMask(*entry) & camMask) || !entry->mpNode)
                continue;
            // Six planes give 0x3F. From 32 on all bits are set directly, because shifting a
            // 32-bit value by 32 is undefined.
            const uint32_t all = planes.size() >= 32 ? ~0u : (1u << planes.size()) - 1u;
            if (!GRClipIsCulled(planes.data(), all, entry->Center(), entry->Extents()))
                visible.insert(c.get());
        }
        return visible;
    }

    // Links, counts and bounds of the whole tree; returns the entries linked.
    unsigned CheckTree()
    {
        unsigned nodes = 0;
        unsigned entries = CheckNode(Root(), nodes);
        // While an old root drains, entries and nodes are spread over two trees, and the node
        // count covers both.
        if (Tree().GetDrainRoot())
            entries += CheckNode(Tree().GetDrainRoot(), nodes);
        EXPECT_EQ(nodes, Tree().GetNodeCount());
        return entries;
    }

    // Declared before the owner lists so that the manager is destroyed after them.
    GRClippingMgrImp mMgr;
    GRPrecalcClipCam mPrecalc;
    std::vector<std::unique_ptr<GRClippableObjSphere>> mObjSpheres;
    std::vector<std::unique_ptr<GRClippableSphere>> mSpheres;
    std::vector<std::unique_ptr<GRClippableBox>> mBoxes;
    std::vector<std::unique_ptr<GRClippableObjBox>> mObjBoxes;
    std::vector<std::unique_ptr<GRClippableEnv>> mEnv;

private:
    static constexpr float kRounding = 1e-3f;

    template <class C, class V>
    C* Add(std::vector<std::unique_ptr<C>>& owners, GRClipObjType_e kind, const V& volume, uint32_t mask)
    {
        auto& c = owners.emplace_back(std::make_unique<C>());
        // The mask is a plain field, filled in before registration. For an owner already
        // registered the tests change it through the manager's SetRenderCamMask instead.
        c->muiRenderCamMask = mask;
        mMgr.RegisterClippable(c.get(), kind);
        c->SetBoundingVolume(volume);
        return c.get();
    }

    // Checks one node, then its children, and returns the entries linked in the whole subtree. The
    // nodes visited are added up in the caller's counter.
    unsigned CheckNode(GRClipTreeNode* node, unsigned& nodes)
    {
        ++nodes;
        unsigned linked = 0;
        const BUBox& box = node->GetSubtreeBox();
        // The box is kept as centre and half-extents: allow for rounding.
        const BUVector3 slack(kRounding, kRounding, kRounding);
        const BUAABB subtree(box.mCenter - box.mHalfExtents - slack, box.mCenter + box.mHalfExtents + slack);
        GRClipForEachKind([&](auto kind) {
            using T = typename decltype(kind)::type;
            const GRClipEntryLink& list = node->GetList(T::kListIndex);
            // The list is a ring closed by the node's own link, so the walk ends on returning
            // there and an empty list is skipped at once.
            for (const GRClipEntryLink* at = list.mpNext; at != &list; at = at->mpNext) {
                const T* entry = GRClipEntryOf<T>(at);
                EXPECT_EQ(at->mpNext->mpPrev, at);
                EXPECT_EQ(entry->mpNode, node);
                // Entry and owner must point at each other, otherwise a moved entry would leave
                // its owner with a stale pointer.
                EXPECT_EQ(entry->mpOwner->mpEntry, entry);
                EXPECT_TRUE(GRClipBoundsContain(subtree, entry->Center(), entry->Extents()));
                ++linked;
            }
        });
        // Compared before the children are visited: up to here linked holds only this node's own
        // entries.
        EXPECT_EQ(linked, node->GetEntryCount());
        for (GRClipTreeNode* child : {node->GetLeft(), node->GetRight()}) {
            if (!child)
                continue;
            EXPECT_EQ(child->GetParent(), node);
            EXPECT_EQ(child->GetDepth(), node->GetDepth() + 1);
            linked += CheckNode(child, nodes);
        }
        return linked;
    }
};

} // namespace GRClipTestWorld
