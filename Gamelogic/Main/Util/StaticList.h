#pragma once

#include "Gamelogic/Main/Util/BaseList.h"

// A BaseList followed by its own pool of N nodes.
template <class T, unsigned int N>
class StaticList : public BaseList<T> {
public:
    StaticList() : BaseList<T>(&mPool, N), mPool(mNodes, N) {}
    ~StaticList() { this->Clear(); }

private:
    ListNode<T> mNodes[N];
    ListNodePool<T> mPool;
};
