// A body's two update frequencies, in the body's order.
#pragma once

struct PSUpdateFrequencyParams {
    float first;
    float second;
};

static_assert(sizeof(PSUpdateFrequencyParams) == 8);
