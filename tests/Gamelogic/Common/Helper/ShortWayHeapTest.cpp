// The open heap of the short-way search: order, and the membership each node
// keeps (open exactly while in the heap) through drops and refusals.
#include <vector>

#include <gtest/gtest.h>

#include "Gamelogic/Common/Helper/ShortWayHeap.h"

namespace ShortWayHeapTest_cpp {

namespace {

TEST(ShortWayHeapTest, PopsInOrderOfF)
{
    localNode* entries[8];
    ShortWayHeap heap(entries, 8);
    std::vector<localNode> nodes(6);
    const float f[] = {5, 1, 4, 2, 3, 0.5f};
    for (size_t i = 0; i < nodes.size(); ++i) {
        nodes[i].f = f[i];
        EXPECT_TRUE(heap.Push(&nodes[i]));
    }
    EXPECT_TRUE(heap.IsValid());
    float last = -1.0f;
    while (!heap.IsEmpty()) {
        localNode* node = heap.Pop();
        EXPECT_GE(node->f, last);
        EXPECT_FALSE(node->open);
        EXPECT_EQ(node->heapIndex, -1);
        last = node->f;
        EXPECT_TRUE(heap.IsValid());
    }
}

TEST(ShortWayHeapTest, AFullHeapDropsItsLastEntryOrRefusesAndForgetsTheNode)
{
    localNode* entries[3];
    ShortWayHeap heap(entries, 3);
    localNode a, b, c, cheap, dear;
    a.f = 1;
    b.f = 2;
    c.f = 3;
    for (localNode* node : {&a, &b, &c})
        ASSERT_TRUE(heap.Push(node));
    dear.f = 10;
    EXPECT_FALSE(heap.Push(&dear));
    EXPECT_FALSE(dear.open);
    EXPECT_EQ(dear.heapIndex, -1);

    cheap.f = 0.5f;
    EXPECT_TRUE(heap.Push(&cheap));
    EXPECT_EQ(heap.GetCount(), 3u);
    EXPECT_FALSE(c.open) << "the dropped entry is no longer open";
    EXPECT_EQ(c.heapIndex, -1);
    EXPECT_TRUE(heap.IsValid());

    // The dropped node comes back with a better f, and an open one improves.
    c.f = 0.1f;
    b.f = 0.2f;
    heap.Improve(&b);
    EXPECT_TRUE(heap.IsValid());
    EXPECT_TRUE(heap.Push(&c));
    EXPECT_TRUE(heap.IsValid());
    EXPECT_EQ(heap.Pop(), &c);
    EXPECT_EQ(heap.Pop(), &b);
}

} // namespace

} // namespace ShortWayHeapTest_cpp
