// A fake hero whose web rush the test drives by hand in the recorded world
// of FakeHeroWorld: the rush camera named and answering yes, the rush's
// state requests switched as the runtime switches them (exit, then enter),
// each state entered kept in mTrace.
#pragma once

#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "Engine/GameObj/GOGameObj.h"
#include "Engine/GameObj/GOGameObjMgr.h"
#include "FakeHero.h"
#include "FakeHeroWorld.h"
#include "Gamelogic/API/LogicModuleEnabled_MsgData.h"
#include "Gamelogic/BaseVantor/PC/Vantor.h"
#include "Gamelogic/BaseVantor/PC/VantorWebRush.h"
#include "Gamelogic/Common/Camera/CameraMsg.h"
#include "Gamelogic/Common/Util/PlayerData.h"

namespace webrushfixture {

constexpr float kFrame = 0.05f;

class WebRushHeroTest : public ::testing::Test {
protected:
    using R = VantorWebRush;

    // The rush camera, then the hero on the ground with his rush active.
    void MakeHero()
    {
        mhRushCamera = Named(R::kRushCameraName, GAMEOBJ_BASE);
        mpHero = std::make_unique<FakeHero>();
        PlayerData::smPlayerInfo.mhHero = FakeHero::kSelf;
        mpHero->Run(&Hero().GetGroundMove());
        Rush().AddFlags(BaseObject::kFlagActive);
        mWorld.mAnswers[mhRushCamera] = [](uint32_t id, void* data) -> uint32_t {
            if (id == CameraMsg::kMayRegister)
                *static_cast<uint8_t*>(data) = 1;
            return 1;
        };
    }

    static GameObjHandle Named(uint32_t name, GameObjectTypes_e type)
    {
        auto* object = new GOGameObj(name, type);
        object->GetHandle();
        object->flags |= GOGameObj::kFlagsFullyActive;
        gpGameObjMgrPtr->Register(object);
        gpGameObjMgrPtr->SetObjectHandle(type, name, object->GetHandle());
        return object->GetHandle();
    }

    Vantor& Hero() { return **mpHero; }
    R& Rush() { return Hero().GetWebRush(); }

    // The runtime's switch of the rush's requested state: exit, then enter.
    void SwitchStates()
    {
        for (int guard = 0; guard < kMostSwitchesAFrame; ++guard) {
            BaseObjectStateInfo* info = Rush().GetStateInfo(0);
            if (info->muiNextState == BaseObjectStateInfo::kNoState)
                return;
            const uint32_t from = info->muiCurrentState;
            const uint32_t request = info->muiNextState;
            const uint32_t to = request >= BaseObject::kFirstSpecialState ? R::kNoState : request;
            info->muiNextState = BaseObjectStateInfo::kNoState;
            if (const BaseObjectStateEntry* entry = Rush().GetStateEntry(from); entry && entry->mExit)
                (Rush().*(entry->mExit))(to);
            info->muiCurrentState = static_cast<uint16_t>(to);
            mTrace.push_back(to);
            if (const BaseObjectStateEntry* entry = Rush().GetStateEntry(to); entry && entry->mEnter)
                (Rush().*(entry->mEnter))(from);
        }
    }

    void Update(float dt = kFrame)
    {
        FakeHero::Update(Rush(), Rush().GetCurrentState(0), dt);
        SwitchStates();
    }

    void Start(BaseObject* previous)
    {
        LogicModuleEnabled_MsgData enabled{previous};
        Rush().Activate(enabled);
        SwitchStates();
    }

    std::vector<FakeHeroWorld::Message> Of(uint32_t id) const { return mWorld.Of(id); }

    // A state that asks for the next in its enter chains; a frame's
    // switches end within this many.
    static constexpr int kMostSwitchesAFrame = 4;

    FakeHeroWorld mWorld;
    GameObjHandle mhRushCamera = kNoGameObjHandle;
    std::unique_ptr<FakeHero> mpHero;
    std::vector<uint32_t> mTrace;
};

} // namespace webrushfixture
