// Fixture of the unlockables and upgrade manager tests: a manager built with
// its argument record naming the object it tells, that object recording the
// kinds it is told, and a clean save image and statics around each test.
#pragma once

#include <cstdint>
#include <vector>

#include "../Util/UtilityObjFixture.h"
#include "Engine/GameLogic/BaseArgs.h"
#include "Gamelogic/Common/Base/ActionContext.h"
#include "SaveGame/SaveDataStatics.h"

class ProgressionManagerFixture : public UtilityObjFixture {
protected:
    static constexpr uint32_t kNotifiedName = 0x0B5E7A11;

    void SetUp() override
    {
        UtilityObjFixture::SetUp();
        ResetSaveDataStatics();
    }

    void TearDown() override
    {
        UtilityObjFixture::TearDown();
        ResetSaveDataStatics();
    }

    // The manager of the class, its first argument the notified object's
    // name, and that object, which records the u32 of each notice id.
    GOGameObj* Build(const char* className, uint32_t noticeId)
    {
        GOGameObj* notified = new GOGameObj(kNotifiedName, GAMEOBJ_BASE);
        notified->GetHandle();
        notified->flags |= GOGameObj::kFlagsFullyActive;
        auto* instance = new GLLogicInstance;
        instance->SetLogicCodeHandle(Code("TestLogic")->GetHandle());
        notified->AddLogicInstance(instance);
        mGameObjMgr->Register(notified);
        mGameObjMgr->SetObjectHandle(GAMEOBJ_BASE, kNotifiedName, notified->GetHandle());
        instance->Constructor();
        Logic(notified)->mName = std::string("Notified");
        Logic(notified)->mOnMessage = [this, noticeId](TestLogic& logic, uint32_t id, void* data) {
            if (id == noticeId && data != nullptr)
                mNotices.push_back(*static_cast<const uint32_t*>(data));
            return id == noticeId ? 1u : logic.BaseLogic::HandleMessage(id, data);
        };
        GOGameObj* manager = Object(className);
        gpParamBlockMgrPtr->Create(reinterpret_cast<const BaseArgs*>(mArgs), Instance(manager)->mpParamBlock);
        Instance(manager)->Constructor();
        Instance(manager)->Init();
        return manager;
    }

    // Delivers the action with its value after the header.
    template <class Logic>
    static uint32_t Act(GOGameObj* manager, uint32_t action, uint32_t value)
    {
        const uint32_t record[] = {16, action, 1, value};
        ActionContext context(kNoGameObjHandle, 0);
        context.mpAction = reinterpret_cast<const BaseArgs*>(record);
        return As<Logic>(manager)->HandleAction(&context);
    }

    uint32_t mArgs[4] = {16, 0x4A5C, 1, kNotifiedName};
    std::vector<uint32_t> mNotices;
};
