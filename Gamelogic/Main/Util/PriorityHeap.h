#pragma once

// A binary min-heap of at most N element pointers ordered by the element's
// cost (T::GetCost(), a float): the root holds the smallest cost. A full heap
// keeps the cheaper of a new element and the element in its last slot.
template <class T, unsigned int N>
class PriorityHeap {
public:
    PriorityHeap() = default;
    PriorityHeap(const PriorityHeap&) = delete;
    PriorityHeap& operator=(const PriorityHeap&) = delete;

    unsigned int GetCount() const { return muiCount; }
    bool IsEmpty() const { return muiCount == 0; }
    bool IsFull() const { return muiCount >= N; }
    void Clear() { muiCount = 0; }

    // The cheapest element, null when empty.
    T* Top() const { return muiCount != 0 ? mpEntries[0] : nullptr; }

    // False when the heap was full and the element costs more than the one in
    // the last slot, so it is discarded.
    bool Push(T* element)
    {
        const float cost = element->GetCost();
        if (IsFull()) {
            if (cost > mpEntries[N - 1]->GetCost())
                return false;
            --muiCount;
        }
        unsigned int i = muiCount;
        while (i > 0) {
            const unsigned int parent = (i - 1) / 2;
            if (cost > mpEntries[parent]->GetCost())
                break;
            mpEntries[i] = mpEntries[parent];
            i = parent;
        }
        mpEntries[i] = element;
        ++muiCount;
        return true;
    }

    // Takes the cheapest element out; null when empty.
    T* Pop()
    {
        if (muiCount == 0)
            return nullptr;
        T* root = mpEntries[0];
        --muiCount;
        mpEntries[0] = mpEntries[muiCount];
        if (muiCount > 1)
            SiftDown();
        return root;
    }

private:
    void SiftDown()
    {
        T* moving = mpEntries[0];
        const float cost = moving->GetCost();
        unsigned int i = 0;
        for (;;) {
            unsigned int child = 2 * i + 1;
            if (child >= muiCount)
                break;
            if (child + 1 < muiCount && mpEntries[child + 1]->GetCost() < mpEntries[child]->GetCost())
                ++child;
            if (cost < mpEntries[child]->GetCost())
                break;
            mpEntries[i] = mpEntries[child];
            i = child;
        }
        mpEntries[i] = moving;
    }

    T* mpEntries[N];
    unsigned int muiCount = 0;
};
