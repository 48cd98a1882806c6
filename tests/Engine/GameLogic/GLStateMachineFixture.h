// Fixture of the state-machine tests: StateLogic, a logic class with four
// states (A, B, C, D) whose handlers record every call in LogicLog() as
// "<object>: <event>", and StateModule, a module of the same kind that also
// records the module switches (messages 128 and 129). Which handlers a state
// has and its parent are set per test; a hook lets a handler make requests.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "GLLogicObjFixture.h"
#include "Gamelogic/API/LogicModuleDisabled_MsgData.h"
#include "Gamelogic/API/LogicModuleEnabled_MsgData.h"

namespace statetest {

enum : uint32_t { A = 0, B = 1, C = 2, D = 3, kStates = 4 };
constexpr uint32_t kNone = 0xFFFF;

// Handlers a state gets.
enum : unsigned {
    kEnter = 0x1,
    kExit = 0x2,
    kPre = 0x4,
    kUpdate = 0x8,
    kPost = 0x10,
    kPostLogic = 0x20,
    kAll = 0x3F,
};

inline std::string StateName(uint32_t state)
{
    return state < kStates ? std::string(1, static_cast<char>('A' + state)) : std::string("-");
}

template <class Base>
class StateRecorder : public Base {
public:
    using Base::Base;
    using Event = std::function<void(StateRecorder&, const std::string&)>;

    // Writes the state's table entry with the handlers named by the mask.
    void Define(uint32_t state, uint32_t parent, unsigned handlers)
    {
        using Definer = void (*)(StateRecorder&, uint32_t, unsigned);
        static constexpr Definer kDefiners[kStates] = {&DefineAs<A>, &DefineAs<B>, &DefineAs<C>, &DefineAs<D>};
        kDefiners[state](*this, parent, handlers);
    }

    void Record(const std::string& event)
    {
        LogicLog().push_back(mName + ": " + event);
        if (mOnEvent)
            mOnEvent(*this, event);
    }

    std::string mName;
    Event mOnEvent;

private:
    template <uint32_t S>
    void Enter(uint32_t previous)
    {
        Record("enter " + StateName(S) + "<" + StateName(previous));
    }
    template <uint32_t S>
    void Exit(uint32_t next)
    {
        Record("exit " + StateName(S) + ">" + StateName(next));
    }
    template <uint32_t S>
    void Pre(float)
    {
        Record("pre " + StateName(S));
    }
    template <uint32_t S>
    void Update(float step)
    {
        mfLastStep = step;
        Record("update " + StateName(S));
    }
    template <uint32_t S>
    void Post(float)
    {
        Record("post " + StateName(S));
    }
    template <uint32_t S>
    void PostLogic(float)
    {
        Record("postlogic " + StateName(S));
    }

    template <uint32_t S>
    static void DefineAs(StateRecorder& self, uint32_t parent, unsigned handlers)
    {
        using TransitionFn = BaseObject::TransitionFn;
        using StepFn = BaseObject::StepFn;
        auto step = [handlers](unsigned bit, void (StateRecorder::*fn)(float)) {
            return (handlers & bit) != 0 ? static_cast<StepFn>(fn) : nullptr;
        };
        auto transition = [handlers](unsigned bit, void (StateRecorder::*fn)(uint32_t)) {
            return (handlers & bit) != 0 ? static_cast<TransitionFn>(fn) : nullptr;
        };
        self.SetStateFn(S, step(kUpdate, &StateRecorder::Update<S>), transition(kEnter, &StateRecorder::Enter<S>),
                        transition(kExit, &StateRecorder::Exit<S>), step(kPostLogic, &StateRecorder::PostLogic<S>),
                        step(kPre, &StateRecorder::Pre<S>), step(kPost, &StateRecorder::Post<S>), parent);
    }

public:
    float mfLastStep = 0.0f;
};

class StateLogic : public StateRecorder<BaseLogic> {
public:
    static inline uint32_t suiSlotCount = 1;

    explicit StateLogic(const BaseArgs* args) : StateRecorder<BaseLogic>(kStates, args, suiSlotCount) {}
};

class StateModule : public StateRecorder<BaseObject> {
public:
    explicit StateModule(std::string name) : StateRecorder<BaseObject>(kStates, nullptr, true, 1)
    {
        mName = std::move(name);
    }

    uint32_t HandleMessage(uint32_t id, void* data) override
    {
        if (id == LogicModuleEnabled_MsgData::kMsgId) {
            const BaseObject* previous = static_cast<LogicModuleEnabled_MsgData*>(data)->mpPreviousModule;
            Record("on, before " + NameOf(previous));
        } else if (id == LogicModuleDisabled_MsgData::kMsgId) {
            const BaseObject* next = static_cast<LogicModuleDisabled_MsgData*>(data)->mpNextModule;
            Record("off, next " + NameOf(next));
        }
        return 1;
    }

    static std::string NameOf(const BaseObject* module)
    {
        return module != nullptr ? static_cast<const StateModule*>(module)->mName : "state";
    }
};

} // namespace statetest

class GLStateMachineFixture : public GLLogicObjFixture {
protected:
    using StateLogic = statetest::StateLogic;

    void SetUp() override
    {
        GLLogicObjFixture::SetUp();
        StateLogic::suiSlotCount = 1;
        TestLogicClasses::Add("StateLogic", &GLInstanciate<StateLogic>);
    }

    void TearDown() override
    {
        // The objects leave their states when the managers go: the tests'
        // hooks must not run then.
        for (GOGameObj* object : mObjects) {
            if (StateLogic* logic = Machine(object))
                logic->mOnEvent = nullptr;
        }
        for (auto& module : mModules)
            module->mOnEvent = nullptr;
        StateLogic::suiSlotCount = 1;
        GLLogicObjFixture::TearDown();
    }

    // A listed, active, constructed and initialised object of StateLogic.
    GOGameObj* StateObject(const char* name)
    {
        GOGameObj* object = Object("StateLogic");
        Instance(object)->Constructor();
        Instance(object)->AddFlags(GLLogicInstance::kFlagInitialised);
        Machine(object)->mName = name;
        mObjects.push_back(object);
        return object;
    }

    // A module that outlives the objects of the test.
    statetest::StateModule& NewModule(const char* name)
    {
        mModules.push_back(std::make_unique<statetest::StateModule>(name));
        return *mModules.back();
    }

    static StateLogic* Machine(GOGameObj* object) { return static_cast<StateLogic*>(Instance(object)->GetLogic()); }

    // The tree A > B > C, A > D with every handler.
    template <class Recorder>
    static void DefineTree(Recorder& logic, unsigned handlers = statetest::kAll)
    {
        using namespace statetest;
        logic.Define(A, kNone, handlers);
        logic.Define(B, A, handlers);
        logic.Define(C, B, handlers);
        logic.Define(D, A, handlers);
    }

    // Sets the slot's current state without running anything.
    static void PutIn(BaseObject& logic, uint32_t state, uint32_t slot = 0)
    {
        BaseObjectStateInfo* info = logic.GetStateInfo(slot);
        info->muiCurrentState = static_cast<uint16_t>(state);
        info->muiNextState = static_cast<uint16_t>(state);
    }

    // Requests a state with the object's instance running, as game code does.
    static void Request(GOGameObj* object, uint32_t state, uint32_t slot = 0)
    {
        GLLogicInstance* instance = Instance(object);
        ASSERT_TRUE(instance->BeginCall());
        instance->GetLogic()->SetNextState(state, slot);
        instance->EndCall();
    }

    static std::vector<std::string> TakeLog()
    {
        std::vector<std::string> log = LogicLog();
        LogicLog().clear();
        return log;
    }

    std::vector<GOGameObj*> mObjects;
    std::vector<std::unique_ptr<statetest::StateModule>> mModules;
};
