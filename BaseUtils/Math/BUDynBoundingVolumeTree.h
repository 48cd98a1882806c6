// Binary tree of axis-aligned boxes over objects of type T, queried with a
// box and a callback. Leaves hold their object's box exactly; the tree is
// never rebalanced, so its shape follows the order of insertions and
// removals. Not locked: one thread owns a tree.
#pragma once

#include "BaseUtils/Math/BUAABB.h"
#include "BaseUtils/Math/BUDbvtNode.h"
#include "BaseUtils/Math/BUDynCollideCallback.h"
#include "BaseUtils/Math/BUVector3.h"

#include <cmath>

template <class T>
class BUDynBoundingVolumeTree {
public:
    using Node = BUDbvtNode<T>;

    // Calls Process for every leaf whose box overlaps the query box (child 1
    // before child 0), until a call returns false.
    void Collide(const BUAABB& box, BUDynCollideCallback<T>& callback) const
    {
        if (mpRoot)
            CollideFrom(mpRoot, box, callback);
    }

    // Adds a leaf for object with the given corners and returns it, or null
    // (tree unchanged) when no node can be allocated.
    Node* Insert(T* object, const BUVector3& min, const BUVector3& max)
    {
        Node* leaf = new Node;
        if (!leaf)
            return nullptr;
        leaf->mpParent = nullptr;
        leaf->mpChildren[0] = nullptr;
        leaf->mpChildren[1] = nullptr;
        leaf->mpObject = object;
        leaf->SetCorners(min, max);
        if (!mpRoot) {
            mpRoot = leaf;
            return leaf;
        }
        if (!InsertBeside(leaf, FindSibling(*leaf))) {
            delete leaf;
            return nullptr;
        }
        return leaf;
    }

    // Removes and frees a leaf; its sibling takes its parent's place. The
    // caller makes the object forget the leaf.
    void Remove(Node* leaf)
    {
        if (leaf != mpRoot)
            Unlink(leaf);
        else
            mpRoot = nullptr;
        delete leaf;
    }

    // Frees node and everything below it (children first, child 0 before
    // child 1); the tree becomes empty when node is its root.
    static void RecursiveDeleteNode(BUDynBoundingVolumeTree* tree, Node* node)
    {
        if (tree->mpRoot == node)
            tree->mpRoot = nullptr;
        Node* current = node;
        for (;;) {
            while (!current->IsLeaf())
                current = current->mpChildren[0];
            current = DeleteUpward(current, node);
            if (!current)
                return;
        }
    }

    Node* mpRoot = nullptr;

private:
    static constexpr int kStackSize = 64;

    // Query from one node with a fixed stack; a subtree that would overflow
    // it is walked by a nested call, which keeps the visiting order. Returns
    // false when the callback stopped the query.
    static bool CollideFrom(const Node* start, const BUAABB& box, BUDynCollideCallback<T>& callback)
    {
        const Node* stack[kStackSize];
        int depth = 0;
        stack[depth++] = start;
        while (depth > 0) {
            const Node* node = stack[--depth];
            if (!node->Overlaps(box))
                continue;
            if (node->IsLeaf()) {
                if (!callback.Process(node))
                    return false;
                continue;
            }
            if (depth + 2 > kStackSize) {
                if (!CollideFrom(node, box, callback))
                    return false;
                continue;
            }
            stack[depth++] = node->mpChildren[0];
            stack[depth++] = node->mpChildren[1];
        }
        return true;
    }

    // L1 distance between the doubled centres.
    static float Proximity(const Node& a, const Node& b)
    {
        return std::fabs((a.mMin.x + a.mMax.x) - (b.mMin.x + b.mMax.x)) +
               std::fabs((a.mMin.y + a.mMax.y) - (b.mMin.y + b.mMax.y)) +
               std::fabs((a.mMin.z + a.mMax.z) - (b.mMin.z + b.mMax.z));
    }

    // The leaf reached by descending toward the nearer child (ties to child 1).
    // Whichever way a level goes, the next one compares that child's two
    // children: asking for all four grandchildren at once lets their cache
    // misses overlap this level's instead of following it.
    Node* FindSibling(const Node& leaf) const
    {
        Node* node = mpRoot;
        while (!node->IsLeaf()) {
            node->mpChildren[0]->PrefetchChildren();
            node->mpChildren[1]->PrefetchChildren();
            const bool second = Proximity(leaf, *node->mpChildren[0]) >= Proximity(leaf, *node->mpChildren[1]);
            node = node->mpChildren[second ? 1 : 0];
        }
        return node;
    }

    // Puts a new internal node in sibling's place with sibling as child 0 and
    // leaf as child 1, then grows the ancestors that do not contain it.
    bool InsertBeside(Node* leaf, Node* sibling)
    {
        Node* internal = new Node;
        if (!internal)
            return false;
        Node* parent = sibling->mpParent;
        internal->mpParent = parent;
        internal->mpObject = nullptr;
        internal->SetUnion(*sibling, *leaf);
        internal->mpChildren[0] = sibling;
        internal->mpChildren[1] = leaf;
        sibling->mpParent = internal;
        leaf->mpParent = internal;
        if (!parent) {
            mpRoot = internal;
            return true;
        }
        parent->mpChildren[parent->mpChildren[0] == sibling ? 0 : 1] = internal;
        for (Node* below = internal; parent && !parent->Contains(*below); below = parent, parent = parent->mpParent)
            parent->RefitFromChildren();
        return true;
    }

    // Takes a non-root leaf out: its sibling replaces the parent, which is
    // freed, and the ancestors shrink until one does not change.
    void Unlink(Node* leaf)
    {
        Node* parent = leaf->mpParent;
        Node* sibling = parent->mpChildren[parent->mpChildren[0] == leaf ? 1 : 0];
        Node* grandParent = parent->mpParent;
        sibling->mpParent = grandParent;
        if (!grandParent) {
            mpRoot = sibling;
            delete parent;
            return;
        }
        grandParent->mpChildren[grandParent->mpChildren[0] == parent ? 0 : 1] = sibling;
        delete parent;
        Node* node = grandParent;
        while (node && node->RefitFromChildren())
            node = node->mpParent;
    }

    // Frees node and climbs while its parent's children are all freed;
    // returns the next subtree to empty (a second child), or null once top
    // is freed.
    static Node* DeleteUpward(Node* node, const Node* top)
    {
        for (;;) {
            if (node == top) {
                delete node;
                return nullptr;
            }
            Node* parent = node->mpParent;
            const bool wasFirst = parent->mpChildren[0] == node;
            delete node;
            if (wasFirst)
                return parent->mpChildren[1];
            node = parent;
        }
    }
};
