// Logic classes of the tests: the runtime's lookup finds them after the
// game's own list. Adding one installs that lookup in gGetLogicFn.
//
//   TestLogicClasses::Add("Counter", &GLInstanciate<Counter>);
//   ...
//   TestLogicClasses::Clear();
#pragma once

#include <cstdint>

#include "Engine/GameLogic/GLLogicFactory.h"

namespace TestLogicClasses {

constexpr uint32_t kMaxClasses = 8;

// False when kMaxClasses are already added.
bool Add(const char* className, GLInstanciateFn factory);
void Clear();
// The game's class of the name, else a test class of it, else null.
GLInstanciateFn Find(const char* className);

} // namespace TestLogicClasses
