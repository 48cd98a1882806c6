// Intrusive singly linked list: elements carry their own link, a member
// `T* mpNext`. The list does not own its elements and takes no lock.
#pragma once

template <class T>
class BUList {
public:
    BUList() = default;

    T* GetFirst() const { return mpFirst; }

    void AddHead(T* element)
    {
        element->mpNext = mpFirst;
        mpFirst = element;
    }

    // Unlinks an element of this list; an element not in it is left alone.
    void Remove(T* element)
    {
        for (T** link = &mpFirst; *link != nullptr; link = &(*link)->mpNext) {
            if (*link != element)
                continue;
            *link = element->mpNext;
            element->mpNext = nullptr;
            return;
        }
    }

private:
    T* mpFirst = nullptr;
};
