// Key comparison of the lockable hash tables.
#pragma once

template <class K>
struct BUEqualsPredicate {
    bool operator()(const K& a, const K& b) const { return a == b; }
};
