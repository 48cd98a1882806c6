// One state of a state-machine object's state table: its handlers and its
// parent state. Logic classes share one table per class (kept by the class's
// logic-code resource); a module owns its own.
#pragma once

#include <cstdint>

class BaseObject;

struct BaseObjectStateEntry {
    using TransitionFn = void (BaseObject::*)(uint32_t otherState);
    using StepFn = void (BaseObject::*)(float step);

    static constexpr uint32_t kNoParent = 0xFFFF;

    TransitionFn mEnter = nullptr; // gets the state left
    TransitionFn mExit = nullptr;  // gets the state entered next
    StepFn mPreUpdate = nullptr;
    StepFn mUpdate = nullptr;
    StepFn mPostUpdate = nullptr;
    StepFn mPostLogic = nullptr;
    uint32_t muiParent = kNoParent;
};
