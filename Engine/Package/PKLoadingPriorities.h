// Urgency of a package or data load: 0 is the most urgent.
#pragma once

enum LoadingPriorities_e : unsigned char {
    LOADING_PRIORITY_URGENT = 0,
    LOADING_PRIORITY_HIGH = 1,
    LOADING_PRIORITY_NORMAL = 2,
    LOADING_PRIORITY_LOW = 3,
};
