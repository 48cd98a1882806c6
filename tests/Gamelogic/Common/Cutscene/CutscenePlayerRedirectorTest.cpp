/*
 * Checks which objects a redirected message reaches when it is sent through
 * CutscenePlayerRedirector. The fixture builds listed objects whose logic stores the payload
 * pointer it receives, and the test then counts what each object received. The control object
 * meets every condition, while each of the other three breaks one, so a failure points at the
 * condition that was lost.
 */
#include "Gamelogic/Common/Cutscene/CutscenePlayerRedirector.h"

#include <gtest/gtest.h>

#include "../Util/UtilityObjFixture.h"
#include "Engine/GameLogic/GLAPIGameObj.h"
#include "Gamelogic/Common/Util/RedirectionObj.h"

namespace CutscenePlayerRedirectorTest_cpp {

namespace {

class CutscenePlayerRedirectorTest : public UtilityObjFixture {
protected:
    // A listed object with test logic, of the type, in the group.
    GOGameObj* Member(const char* name, GameObjectTypes_e type, uint32_t group)
    {
        GOGameObj* object = new GOGameObj(0, type);
        object->GetHandle();
        object->flags |= GOGameObj::kFlagsFullyActive;
        mGameObjMgr->Register(object);
        auto* instance = new GLLogicInstance;
        instance->SetLogicCodeHandle(Code("TestLogic")->GetHandle());
        object->AddLogicInstance(instance);
        instance->Constructor();
        Logic(object)->mName = std::string(name);
        // Stores the address and not a copy, so the test can tell a payload that was passed on
        // from one that was rebuilt. Other message ids leave the stored pointer alone.
        Logic(object)->mOnMessage = [this](TestLogic&, uint32_t id, void* data) -> uint32_t {
            if (id == CutscenePlayerRedirector::kMsgRedirected)
                mpReceived = data;
            return 1;
        };
        GLAPIGameObj::SetGroupId(object->GetHandle(), nullptr, group);
        return object;
    }

    void* mpReceived = nullptr;
};

TEST_F(CutscenePlayerRedirectorTest, PassesRedirectedMessagesToActivePlainObjectsOfThePlayersGroupOnly)
{
    Member("player", GAMEOBJ_BASE, CutscenePlayerRedirector::kPlayerGroup);
    // Same type and group as the receiver, so only being inactive can exclude it. The assert stops
    // the test if deactivation had no effect, because the zero count below would then prove
    // nothing.
    GOGameObj* asleep = Member("asleep", GAMEOBJ_BASE, CutscenePlayerRedirector::kPlayerGroup);
    GLAPIGameObj::Activate(asleep->GetHandle(), nullptr, 0);
    ASSERT_FALSE(GLAPIGameObj::IsActive(asleep->GetHandle(), nullptr));
    // Differs from the receiver in its group alone, and the next object in its type alone.
    Member("other", GAMEOBJ_BASE, CutscenePlayerRedirector::kPlayerGroup + 1);
    Member("model", GAMEOBJ_3DOBJ, CutscenePlayerRedirector::kPlayerGroup);
    GOGameObj* redirector = Game("CutscenePlayerRedirector");

    RedirectionObj::Redirected redirected{0x1234, 6, nullptr};
    EXPECT_EQ(Send(redirector, CutscenePlayerRedirector::kMsgRedirected, &redirected), 1u);
    EXPECT_EQ(Received("player", CutscenePlayerRedirector::kMsgRedirected), 1u);
    EXPECT_EQ(mpReceived, &redirected) << "the payload goes on as it came";
    for (const char* name : {"asleep", "other", "model"})
        EXPECT_EQ(Received(name, CutscenePlayerRedirector::kMsgRedirected), 0u) << name;

    EXPECT_EQ(Send(redirector, 0x12345678, nullptr), 0u) << "nothing else is handled";
}

} // namespace

} // namespace CutscenePlayerRedirectorTest_cpp
