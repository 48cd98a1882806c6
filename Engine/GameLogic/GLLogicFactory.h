// How the logic runtime finds the factory of a logic class: the game
// installs its class registry's lookup at start-up.
#pragma once

#include <cstdint>

class BaseObject;
struct BaseArgs;

// Allocates (gNewFn), clears and constructs one object from its argument
// record; writes 10 and 9 through the two words. Null when out of memory.
using GLInstanciateFn = BaseObject* (*)(const BaseArgs* args, uint32_t* first, uint32_t* second);

// The factory of the class named (case-sensitive), or null.
using GLGetLogicFn_t = GLInstanciateFn (*)(const char* className);

// Null until the game installs its lookup: then no logic object is built.
extern GLGetLogicFn_t gGetLogicFn;
