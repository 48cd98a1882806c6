// Two values kept together.
#pragma once

template <class First, class Second>
struct Pair {
    First first;
    Second second;
};
