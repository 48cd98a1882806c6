#pragma once

#include "Gamelogic/Main/Util/ListNodePool.h"

#include <new>

// A doubly linked list over a node pool, closed by an end node. Insertion
// takes free nodes from the pool and stops silently when the pool is empty.
template <class T>
class BaseList {
public:
    class ConstIterator {
    public:
        ConstIterator() = default;
        explicit ConstIterator(const ListLink* link) : mpLink(const_cast<ListLink*>(link)) {}

        const T& operator*() const { return Node()->GetData(); }
        const T* operator->() const { return &Node()->GetData(); }
        ConstIterator& operator++()
        {
            mpLink = mpLink->mpNext;
            return *this;
        }
        ConstIterator& operator--()
        {
            mpLink = mpLink->mpPrev;
            return *this;
        }
        bool operator==(const ConstIterator& other) const { return mpLink == other.mpLink; }

        ListLink* GetLink() const { return mpLink; }

    protected:
        ListNode<T>* Node() const { return static_cast<ListNode<T>*>(mpLink); }

        ListLink* mpLink = nullptr;
    };

    class Iterator : public ConstIterator {
    public:
        Iterator() = default;
        explicit Iterator(ListLink* link) : ConstIterator(link) {}

        T& operator*() const { return this->Node()->GetData(); }
        T* operator->() const { return &this->Node()->GetData(); }
        Iterator& operator++()
        {
            this->mpLink = this->mpLink->mpNext;
            return *this;
        }
        Iterator& operator--()
        {
            this->mpLink = this->mpLink->mpPrev;
            return *this;
        }
    };

    BaseList(const BaseList&) = delete;
    BaseList& operator=(const BaseList&) = delete;

    unsigned int GetCapacity() const { return muiCapacity; }
    unsigned int GetCount() const { return muiCount; }
    bool IsEmpty() const { return muiCount == 0; }
    bool IsFull() const { return muiCount >= muiCapacity; }

    Iterator begin() { return Iterator(mEnd.mpNext); }
    Iterator end() { return Iterator(&mEnd); }
    ConstIterator begin() const { return ConstIterator(mEnd.mpNext); }
    ConstIterator end() const { return ConstIterator(&mEnd); }

    T& Front() { return *begin(); }
    T& Back() { return *Iterator(mEnd.mpPrev); }

    // Inserts n copies of value before pos; returns the first inserted node,
    // or pos when the pool had no node left.
    Iterator Insert(ConstIterator pos, unsigned int n, const T& value)
    {
        Iterator first(pos.GetLink());
        for (unsigned int i = 0; i < n; ++i) {
            ListNode<T>* node = LinkFreeNode(pos.GetLink());
            if (node == nullptr)
                break;
            new (node->mStorage) T(value);
            if (i == 0)
                first = Iterator(node);
        }
        return first;
    }

    Iterator PushBack(const T& value) { return Insert(end(), 1, value); }
    Iterator PushFront(const T& value) { return Insert(begin(), 1, value); }

    // Inserts one default-constructed element before pos; end() when the pool
    // had no node left.
    Iterator InsertDefault(ConstIterator pos)
    {
        ListNode<T>* node = LinkFreeNode(pos.GetLink());
        if (node == nullptr)
            return end();
        new (node->mStorage) T();
        return Iterator(node);
    }

    // Removes the node at pos; returns the node that followed it.
    Iterator Erase(ConstIterator pos)
    {
        ListLink* link = pos.GetLink();
        ListLink* next = link->mpNext;
        link->mpPrev->mpNext = next;
        next->mpPrev = link->mpPrev;
        static_cast<ListNode<T>*>(link)->GetData().~T();
        mpPool->Free(link);
        --muiCount;
        return Iterator(next);
    }

    void Clear()
    {
        ListLink* link = mEnd.mpNext;
        while (link != &mEnd) {
            ListLink* next = link->mpNext;
            static_cast<ListNode<T>*>(link)->GetData().~T();
            mpPool->Free(link);
            link = next;
        }
        mEnd.mpPrev = &mEnd;
        mEnd.mpNext = &mEnd;
        muiCount = 0;
    }

protected:
    BaseList(ListNodePool<T>* pool, unsigned int capacity) : mpPool(pool), muiCapacity(capacity), muiCount(0)
    {
        mEnd.mpPrev = &mEnd;
        mEnd.mpNext = &mEnd;
    }
    ~BaseList() { Clear(); }

private:
    // Takes a free node and links it before `before`; null when none is free.
    ListNode<T>* LinkFreeNode(ListLink* before)
    {
        ListNode<T>* node = mpPool->Alloc();
        if (node == nullptr)
            return nullptr;
        node->mpNext = before;
        node->mpPrev = before->mpPrev;
        before->mpPrev->mpNext = node;
        before->mpPrev = node;
        ++muiCount;
        return node;
    }

    ListNodePool<T>* mpPool;
    ListLink mEnd;
    unsigned int muiCapacity;
    unsigned int muiCount;
};
