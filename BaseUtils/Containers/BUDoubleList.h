// Intrusive doubly linked list with a count: elements carry their own links,
// members `T* mpNext` and `T* mpPrev`. The list does not own its elements and
// takes no lock; owners guard it with their own.
#pragma once

template <class T>
class BUDoubleList {
public:
    BUDoubleList() = default;

    T* GetFirst() const { return mpFirst; }
    T* GetLast() const { return mpLast; }
    unsigned GetCount() const { return mCount; }

    void Append(T* element)
    {
        if (mpLast != nullptr)
            mpLast->mpNext = element;
        else
            mpFirst = element;
        element->mpNext = nullptr;
        element->mpPrev = mpLast;
        mpLast = element;
        ++mCount;
    }

    // The element must be in this list.
    void Remove(T* element)
    {
        if (element == mpFirst)
            mpFirst = element->mpNext;
        else
            element->mpPrev->mpNext = element->mpNext;
        if (element == mpLast)
            mpLast = element->mpPrev;
        else
            element->mpNext->mpPrev = element->mpPrev;
        element->mpNext = nullptr;
        element->mpPrev = nullptr;
        --mCount;
    }

private:
    T* mpFirst = nullptr;
    T* mpLast = nullptr;
    unsigned mCount = 0;
};
