// Fixture of the utility logic object tests: the logic-object fixture with
// helpers to build an object of a registered game class, deliver messages to
// it and run its state machine one frame at a time.
#pragma once

#include <string>
#include <vector>

#include "Engine/GameLogic/GLLogicObjFixture.h"
#include "Engine/GameLogic/GLPostedMessage.h"
#include "Engine/GameObj/GOTimer.h"

class UtilityObjFixture : public GLLogicObjFixture {
protected:
    void SetUp() override
    {
        GLLogicObjFixture::SetUp();
    }

    void TearDown() override
    {
        GLLogicObjFixture::TearDown();
    }

    // A constructed and initialised object of the game class.
    GOGameObj* Game(const char* className)
    {
        GOGameObj* object = Object(className);
        Instance(object)->Constructor();
        Instance(object)->Init();
        return object;
    }

    template <class Class>
    static Class* As(GOGameObj* object)
    {
        return static_cast<Class*>(Instance(object)->GetLogic());
    }

    static uint32_t Send(GOGameObj* object, uint32_t id, void* data)
    {
        return Instance(object)->SendMessageFromGL(id, data);
    }

    // Delivers a firing of the timer created with value; returns the reply.
    static uint8_t FireTimer(GOGameObj* object, uint32_t value)
    {
        GOTimer::Message message{1, value, 1.0f, 0, 0};
        Send(object, GOTimer::kMsgTimerFired, &message);
        return message.reply;
    }

    // One frame: the pending state change, then the state's update.
    static void Frame(GOGameObj* object, float step)
    {
        GLLogicInstance* instance = Instance(object);
        GLLogicMgrBC::PushLogicInstance(instance);
        instance->HandleStateTransition();
        instance->UpdateState(step);
        GLLogicMgrBC::PopLogicInstance();
    }

    static bool Killed(GOGameObj* object) { return Instance(object)->HasFlags(GLLogicInstance::kFlagKilled); }

    static uint32_t CurrentState(GOGameObj* object) { return Instance(object)->GetLogic()->GetCurrentState(0); }

    // The messages waiting for the next flush.
    std::vector<GLPostedMessage*> Posted() const
    {
        std::vector<GLPostedMessage*> posted;
        const GLPostedMessageList& list = mLogicMgr->GetPhaseList(mLogicMgr->GetNextPhase());
        for (GLPostedMessage* it = list.GetHead(); it != nullptr; it = it->mpNext)
            posted.push_back(it);
        return posted;
    }

    // Log lines of messages with the id that the named test object got.
    static size_t Received(const std::string& name, uint32_t id)
    {
        size_t count = 0;
        for (const std::string& line : LogicLog())
            count += line == "Message " + name + " " + std::to_string(id);
        return count;
    }
};
