// A small object whose construction and use cannot be optimised away; the
// start-up check of the allocation operators builds a few.
#pragma once

#include <cstdint>

class CustomCtor {
public:
    CustomCtor();
    void DummyFn();

private:
    uint32_t muiValue;
};
