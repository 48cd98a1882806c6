// The navigation-mesh manager's list and tree of map boxes.
#include <bit>
#include <vector>

#include <gtest/gtest.h>

#include "BaseUtils/Math/BUDbvtNodePool.h"
#include "BaseUtils/Stream/BUMemStream.h"
#include "Engine/Loading/LDChunk.h"
#include "Engine/NavMesh/NMNavMeshMap.h"
#include "Engine/NavMesh/NMNavMeshMgr.h"
#include "support/writer/NavMeshWriter.h"

namespace NMNavMeshMgrTest_cpp {

namespace {

using namespace romwriter;

// The local static runs StaticInit once however many tests call this, so tests can run alone or in
// any order. The comma expression is there to give the initialiser a value.
void InitNodePool()
{
    static const bool sNodePool = (BUDbvtNodePool::StaticInit(), true);
    (void)sNodePool;
}

// A map whose octree is one leaf of the given half size around x.
class Map {
public:
    Map(float x, float halfSize, bool octree = true) : mMap(0)
    {
        NavMeshMap data;
        if (octree) {
            std::vector<uint32_t> words = NavLeafOctree({}, halfSize);
            // Word 1 of the leaf is the x of its centre, stored as float bits; y and z stay at 0.
            words[1] = std::bit_cast<uint32_t>(x);
            data.octree = words;
        }
        mBytes = NavMeshMapChunk(data).Build();
        BUMemStream stream(mBytes.data(), static_cast<unsigned int>(mBytes.size()), BUStream::kAccRead);
        LDChunk chunk;
        EXPECT_TRUE(chunk.Read(stream));
        EXPECT_TRUE(mMap.Load(chunk, stream));
    }
    NMNavMeshMap* operator->() { return &mMap; }
    NMNavMeshMap* Get() { return &mMap; }

private:
    Bytes mBytes;
    NMNavMeshMap mMap;
};

// Follows mpNext from the head. Register puts a map at the head, so the newest comes first.
std::vector<NMNavMeshMap*> List(const NMNavMeshMgr& manager)
{
    std::vector<NMNavMeshMap*> maps;
    for (NMNavMeshMap* map = manager.GetFirstMap(); map != nullptr; map = map->mpNext)
        maps.push_back(map);
    return maps;
}

TEST(NMNavMeshMgrTest, MapsJoinTheListAndTheTreeOfBoxes)
{
    InitNodePool();
    NMNavMeshMgr manager;
    Map first(0, 10);
    Map middle(100, 5);
    Map last(-50, 1);
    Map flat(0, 0, false);
    for (Map* map : {&first, &middle, &last, &flat})
        manager.Register(map->Get());
    // Registering a listed map again must change nothing: the list keeps four entries and the tree
    // three leaves.
    manager.Register(first.Get());
    EXPECT_EQ(List(manager), (std::vector<NMNavMeshMap*>{flat.Get(), last.Get(), middle.Get(), first.Get()}));
    EXPECT_EQ(manager.GetLeafCount(), 3u) << "a map without an octree has no leaf";
    EXPECT_EQ(flat->GetNode(), nullptr);

    manager.Unregister(middle.Get());
    // The second call finds the map already gone and must leave the list and the tree alone.
    manager.Unregister(middle.Get());
    EXPECT_EQ(middle->GetNode(), nullptr);
    EXPECT_EQ(List(manager), (std::vector<NMNavMeshMap*>{flat.Get(), last.Get(), first.Get()}));
    ASSERT_EQ(manager.GetLeafCount(), 2u);
    const BUDbvtNode<NMNavMeshMap>* root = manager.GetTree().mpRoot;
    ASSERT_NE(root, nullptr);
    // In x, last covers -51 to -49 and first -10 to 10; in y and z, first is the larger. The box
    // of middle, 95 to 105, no longer counts, so the root has to shrink after a removal.
    EXPECT_EQ(root->mMin, BUVector3(-51, -10, -10));
    EXPECT_EQ(root->mMax, BUVector3(10, 10, 10));
    manager.Unregister(flat.Get());
    manager.Unregister(first.Get());
    manager.Unregister(last.Get());
    EXPECT_EQ(manager.GetFirstMap(), nullptr);
    EXPECT_EQ(manager.GetTree().mpRoot, nullptr);
}

// Maps still listed when the manager goes lose their leaves, not their data.
TEST(NMNavMeshMgrTest, TheManagerLetsGoOfItsMaps)
{
    InitNodePool();
    // Declared outside the inner scope so that it outlives the manager, whose destructor must
    // reset the map's node and mpNext; both would otherwise point at things that are gone.
    Map map(0, 2);
    {
        NMNavMeshMgr manager;
        manager.Register(map.Get());
        EXPECT_NE(map->GetNode(), nullptr);
    }
    EXPECT_EQ(map->GetNode(), nullptr);
    EXPECT_EQ(map->mpNext, nullptr);
}

} // namespace

} // namespace NMNavMeshMgrTest_cpp
