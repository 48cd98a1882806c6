/*
 * Checks a fixed-capacity heap of node pointers that gives back the cheapest node first. One test
 * compares a full drain with a sorted list, the other covers pushing into a full heap.
 */
#include "Gamelogic/Main/Util/PriorityHeap.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

namespace PriorityHeapTest_cpp {

namespace {
struct Node {
    float mfCost;
    int miId;
    float GetCost() const { return mfCost; }
};

// Empties the heap; the null that Pop returns on an empty heap ends the loop.
std::vector<float> PopAll(PriorityHeap<Node, 64>& heap)
{
    std::vector<float> costs;
    while (Node* node = heap.Pop())
        costs.push_back(node->mfCost);
    return costs;
}
} // namespace

TEST(PriorityHeapTest, PopsInCostOrder)
{
    // The fixed seed makes every run push the same costs.
    std::mt19937 random(7);
    std::uniform_int_distribution<int> costs(0, 20); // with repeats
    // Sized in advance because the heap is given pointers into this vector, which growth would
    // invalidate.
    std::vector<Node> nodes(64);
    PriorityHeap<Node, 64> heap;
    for (int i = 0; i < 64; ++i) {
        nodes[i] = {static_cast<float>(costs(random)), i};
        ASSERT_TRUE(heap.Push(&nodes[i]));
        // The top can never cost more than the node just pushed.
        EXPECT_LE(heap.Top()->mfCost, nodes[i].mfCost);
    }
    EXPECT_TRUE(heap.IsFull());

    std::vector<float> expected;
    for (const Node& node : nodes)
        expected.push_back(node.mfCost);
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(PopAll(heap), expected);
    EXPECT_EQ(heap.Pop(), nullptr);
}

TEST(PriorityHeapTest, FullHeapKeepsTheCheaperOfTheNewEntryAndItsLastSlot)
{
    // Pushed in rising order, the last slot holds the most expensive entry.
    Node nodes[4] = {{1, 0}, {2, 1}, {3, 2}, {4, 3}};
    PriorityHeap<Node, 4> heap;
    for (Node& node : nodes)
        heap.Push(&node);

    Node dearer = {5, 4};
    // 5 costs more than the 4 in the last slot, so the push is refused and nothing is dropped.
    EXPECT_FALSE(heap.Push(&dearer));
    EXPECT_EQ(heap.GetCount(), 4u);

    // A tie goes to the newcomer: cost 4 replaces cost 4.
    Node equal = {4, 5};
    EXPECT_TRUE(heap.Push(&equal));
    Node cheaper = {0.5f, 6};
    EXPECT_TRUE(heap.Push(&cheaper));
    EXPECT_EQ(heap.GetCount(), 4u);

    std::vector<int> ids;
    while (Node* node = heap.Pop())
        ids.push_back(node->miId);
    // 4 (id 3) gave way to its equal (id 5), which then gave way to 0.5.
    EXPECT_EQ(ids, (std::vector<int>{6, 0, 1, 2}));
}

} // namespace PriorityHeapTest_cpp
