#pragma once

#include <cstdint>

// A small table of nodes {key, value} kept ascending by key, sampled
// linearly. The owner supplies the node array and its capacity; a full
// table ignores new nodes.
template <class T>
class DataField1D {
public:
    struct Node {
        float mfKey;
        T mValue;
    };

    DataField1D() = default;
    DataField1D(Node* nodes, uint32_t capacity) : muiCapacity(capacity), mpNodes(nodes) {}

    uint32_t GetCount() const { return muiCount; }
    const Node& GetNode(uint32_t i) const { return mpNodes[i]; }

    // Inserts in key order, before the nodes of an equal key.
    void AddNode(const Node& node)
    {
        if (muiCount >= muiCapacity)
            return;
        uint32_t at = muiCount;
        while (at > 0 && !(mpNodes[at - 1].mfKey < node.mfKey)) {
            mpNodes[at] = mpNodes[at - 1];
            --at;
        }
        mpNodes[at] = node;
        ++muiCount;
    }

    // The value at x, held at the end nodes; false when the table is empty.
    bool Sample(float x, T& out) const
    {
        if (muiCount == 0)
            return false;
        const Node& first = mpNodes[0];
        const Node& last = mpNodes[muiCount - 1];
        if (muiCount == 1 || x < first.mfKey) {
            out = first.mValue;
            return true;
        }
        if (x > last.mfKey) {
            out = last.mValue;
            return true;
        }
        for (uint32_t i = 0; i + 1 < muiCount; ++i) {
            const Node& lo = mpNodes[i];
            const Node& hi = mpNodes[i + 1];
            if (!(lo.mfKey <= x && x <= hi.mfKey))
                continue;
            const float span = hi.mfKey - lo.mfKey;
            // Equal keys form a step: take the upper node.
            if (span <= 0.0f) {
                out = hi.mValue;
                return true;
            }
            const float t = (x - lo.mfKey) / span;
            out = lo.mValue * (1.0f - t) + hi.mValue * t;
            return true;
        }
        out = last.mValue;
        return true;
    }

private:
    uint32_t muiCapacity = 0;
    uint32_t muiCount = 0;
    Node* mpNodes = nullptr;
};
