#pragma once

#include "Gamelogic/Main/Util/BaseHashMap.h"
#include "Gamelogic/Main/Util/StaticList.h"

// A BaseHashMap with B buckets and its own list of C entries.
template <class V, unsigned int B, unsigned int C>
class StaticHashMap : public BaseHashMap<V, B> {
public:
    StaticHashMap() { this->Attach(&mList); }

private:
    StaticList<typename BaseHashMap<V, B>::Entry, C> mList;
};
