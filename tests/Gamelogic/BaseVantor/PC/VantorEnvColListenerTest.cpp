#include <gtest/gtest.h>

#include <vector>

#include "Engine/GameLogic/GLAPIPhysic.h"
#include "Engine/Physic/PSContactPoint_Info.h"
#include "Engine/Physic/PSRedirector_Update_MsgData.h"
#include "Gamelogic/BaseVantor/PC/DamageSurfaceManagerStandIn.h"
#include "Gamelogic/BaseVantor/PC/FXEnvForceFieldManagerStandIn.h"
#include "Gamelogic/BaseVantor/PC/VantorEnvColListener.h"

namespace {

// A manifold whose contacts the physics table of the test hands out.
class VantorEnvColListenerTest : public ::testing::Test {
protected:
    static VantorEnvColListenerTest*& Current()
    {
        static VantorEnvColListenerTest* current = nullptr;
        return current;
    }

    void SetUp() override
    {
        Current() = this;
        mFamily.Init();
        mPhysic = *mFamily.GetAPI();
        mPhysic.ManifoldGetNbContactPoints = [](void*) {
            return static_cast<unsigned int>(Current()->mContacts.size());
        };
        mPhysic.ManifoldGetContactPointInfo = [](void*, PSContactPoint_Info* out) {
            for (size_t i = 0; i < Current()->mContacts.size(); ++i)
                out[i] = Current()->mContacts[i];
        };
        mpPrevious = gpAPIPhysic;
        gpAPIPhysic = &mPhysic;
        DamageSurfaceManagerStandIn::smuiContactCount = 0;
        FXEnvForceFieldManagerStandIn::smuiMessageCount = 0;
    }

    void TearDown() override
    {
        gpAPIPhysic = mpPrevious;
        Current() = nullptr;
    }

    static PSContactPoint_Info Contact(uint32_t collisionFlags, uint16_t surface, const BUVector3& point)
    {
        PSContactPoint_Info contact;
        contact.material[0] = static_cast<uint32_t>(surface) << 16;
        contact.material[1] = 0;
        contact.material[2] = collisionFlags;
        contact.worldPointA = point;
        contact.normal = BUVector3(0.0f, 1.0f, 0.0f);
        contact.materialIndex = 3;
        contact.environment = 0x00020001;
        return contact;
    }

    GLAPIPhysic mFamily;
    APIPhysic mPhysic;
    APIPhysic* mpPrevious = nullptr;
    std::vector<PSContactPoint_Info> mContacts;
    VantorEnvColListener mListener;
};

TEST_F(VantorEnvColListenerTest, ReportsDamagingAndForceFieldSurfaces)
{
    struct Case {
        uint32_t flags;
        uint16_t surface;
        BUVector3 point;
        uint32_t damage;
        uint32_t forceField;
    };
    const BUVector3 somewhere(1.0f, 2.0f, 3.0f);
    const Case cases[] = {
        {VantorEnvColListener::kuiDamageSurfaceFlag, 15, somewhere, 1, 0},
        {VantorEnvColListener::kuiForceFieldFlag, 15, somewhere, 0, 1},
        {VantorEnvColListener::kuiForceFieldFlag, 14, somewhere, 0, 0},
        {VantorEnvColListener::kuiForceFieldFlag, 15, BUVector3(0.0f, 0.0f, 0.0f), 0, 0},
        {0, 15, somewhere, 0, 0},
    };
    for (const Case& c : cases) {
        DamageSurfaceManagerStandIn::smuiContactCount = 0;
        FXEnvForceFieldManagerStandIn::smuiMessageCount = 0;
        mListener.HandlePhysicPrimColEnv(Contact(c.flags, c.surface, c.point));
        EXPECT_EQ(DamageSurfaceManagerStandIn::smuiContactCount, c.damage) << c.flags << " " << c.surface;
        EXPECT_EQ(FXEnvForceFieldManagerStandIn::smuiMessageCount, c.forceField) << c.flags << " " << c.surface;
    }
    EXPECT_EQ(DamageSurfaceManagerStandIn::smLastContact.mhEnvironment, 0x00020001u);
    EXPECT_EQ(FXEnvForceFieldManagerStandIn::smuiLastMessage, VantorEnvColListener::kMsgForceFieldContact);
}

TEST_F(VantorEnvColListenerTest, OnlyEnvironmentManifoldsAndTheirFirstContactCount)
{
    mContacts = {Contact(0, 0, BUVector3(1.0f, 0.0f, 0.0f)),
                 Contact(VantorEnvColListener::kuiDamageSurfaceFlag, 0, BUVector3(1.0f, 0.0f, 0.0f))};
    PSRedirector_Update_MsgData update;
    update.ownerB = kNoGameObjHandle;
    mListener.HandlePSRedirectorUpdate(&update);
    EXPECT_EQ(DamageSurfaceManagerStandIn::smuiContactCount, 0u);

    mContacts[0] = Contact(VantorEnvColListener::kuiDamageSurfaceFlag, 0, BUVector3(1.0f, 0.0f, 0.0f));
    update.ownerB = 0x1234;
    mListener.HandlePSRedirectorUpdate(&update);
    EXPECT_EQ(DamageSurfaceManagerStandIn::smuiContactCount, 0u);

    update.ownerB = kNoGameObjHandle;
    mListener.HandlePSRedirectorUpdate(&update);
    EXPECT_EQ(DamageSurfaceManagerStandIn::smuiContactCount, 1u);

    // More points than a manifold holds are refused, not read.
    mContacts.resize(PSRedirector_Update_MsgData::kPointCount + 1, mContacts[0]);
    mListener.HandlePSRedirectorUpdate(&update);
    EXPECT_EQ(DamageSurfaceManagerStandIn::smuiContactCount, 1u);
}

} // namespace
