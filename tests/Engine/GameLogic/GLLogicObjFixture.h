// Fixture of the logic-object tests: the fake engine with a game-object
// manager, logic-code resources entered by hand, and TestLogic, a logic
// class of the tests that the registry finds under "TestLogic" and whose
// handlers the test scripts.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "BaseUtils/BUCRC.h"
#include "Engine/GameObj/GOGameObj.h"
#include "Engine/GameObj/GOGameObjMgr.h"
#include "Engine/Resources/RZLogicCode.h"
#include "Engine/Resources/RZResourceMgrBC.h"
#include "GLFakeEngine.h"
#include "Gamelogic/Common/Base/BaseLogic.h"
#include "Gamelogic/Main/GLInstanciate.h"
#include "support/TestLogicClasses.h"

// Calls into the test logic in order, as "Init A", "Message A 5", ...
inline std::vector<std::string>& LogicLog()
{
    static std::vector<std::string> log;
    return log;
}

class TestLogic : public BaseLogic {
public:
    using MessageFn = std::function<uint32_t(TestLogic&, uint32_t, void*)>;

    // Runs inside every TestLogic constructor (the test's script).
    static inline std::function<void(TestLogic&)> sOnConstruct;
    static inline uint32_t suiStateCount = 0;

    explicit TestLogic(const BaseArgs* args) : BaseLogic(suiStateCount, args)
    {
        if (sOnConstruct)
            sOnConstruct(*this);
    }
    ~TestLogic() override { LogicLog().push_back("Destroy " + mName); }

    void Init() override { LogicLog().push_back("Init " + mName); }
    void PostInit() override { LogicLog().push_back("PostInit " + mName); }
    uint32_t HandleMessage(uint32_t id, void* data) override
    {
        LogicLog().push_back("Message " + mName + " " + std::to_string(id));
        return mOnMessage ? mOnMessage(*this, id, data) : BaseLogic::HandleMessage(id, data);
    }

    std::string mName;
    MessageFn mOnMessage;
};

class GLLogicObjFixture : public GLFakeEngine {
protected:
    void SetUp() override
    {
        GLFakeEngine::SetUp();
        if (gpuiCrc32_table == nullptr)
            BUCrcInitTable();
        mGameObjMgr = std::make_unique<GOGameObjMgr>();
        gpGameObjMgrPtr = mGameObjMgr.get();
        LogicLog().clear();
        TestLogic::sOnConstruct = nullptr;
        TestLogic::suiStateCount = 0;
        TestLogicClasses::Clear();
        TestLogicClasses::Add("TestLogic", &GLInstanciate<TestLogic>);
    }

    void TearDown() override
    {
        mGameObjMgr.reset();
        gpGameObjMgrPtr = nullptr;
        TestLogicClasses::Clear();
        TestLogic::sOnConstruct = nullptr;
        for (auto& code : mCodes)
            RZResourceMgrBC::FreeHandle(code->GetHandle(), code.get());
        GLFakeEngine::TearDown();
    }

    // A logic-code resource of the class, entered in the handle table.
    RZLogicCode* Code(const char* className)
    {
        mCodes.push_back(std::make_unique<RZLogicCode>(className));
        return mCodes.back().get();
    }

    // A listed, active object with one logic instance of the class (not
    // constructed yet).
    GOGameObj* Object(const char* className)
    {
        GOGameObj* object = UnlistedObject(className);
        mGameObjMgr->Register(object);
        return object;
    }

    // The same, not listed with the manager: the test deletes it.
    GOGameObj* UnlistedObject(const char* className)
    {
        GOGameObj* object = new GOGameObj(0, GAMEOBJ_BASE);
        object->GetHandle();
        object->flags |= GOGameObj::kFlagsFullyActive;
        auto* instance = new GLLogicInstance;
        instance->SetLogicCodeHandle(Code(className)->GetHandle());
        object->AddLogicInstance(instance);
        return object;
    }

    // The same, constructed, its test logic named.
    GOGameObj* Built(const char* name)
    {
        GOGameObj* object = Object("TestLogic");
        object->logicInstances->Constructor();
        // Built first: assigning the C string in place trips a false overlap warning in optimised builds.
        Logic(object)->mName = std::string(name);
        return object;
    }

    static GLLogicInstance* Instance(GOGameObj* object) { return object->logicInstances; }
    static TestLogic* Logic(GOGameObj* object) { return static_cast<TestLogic*>(Instance(object)->GetLogic()); }

    std::unique_ptr<GOGameObjMgr> mGameObjMgr;
    std::vector<std::unique_ptr<RZLogicCode>> mCodes;
};
