/*
 * Checks the tables of function pointers through which API families are called. A slot list
 * expands into a table type, Init prepares the table, and the family's InitAPI override then fills
 * the slots it implements; a slot left alone answers zero in its own return type. Init must
 * therefore run before a slot is called. The second half uses the fake engine to check the global
 * table pointers once a logic manager exists.
 */
#include <gtest/gtest.h>

#include "Engine/GameLogic/GLAPIContent.h"
#include "Engine/GameLogic/GLAPINetwork.h"
#include "Engine/GameLogic/GLAPIPS3.h"
#include "Engine/GameLogic/GLAPIWindows.h"
#include "Engine/GameLogic/GLBaseAPI.h"
#include "GLFakeEngine.h"

namespace GLBaseAPITest_cpp {

namespace {

// A stub returning this struct has to zero three members of different kinds, not just one scalar
// result.
struct Record {
    int a;
    float b;
    void* c;
};

int Answer42(int)
{
    return 42;
}

float ThreePointFive()
{
    return 3.5f;
}

// Shared by the whole process, so a test resets it right before the call it wants to count.
int suiVoidCalls = 0;

void CountCall()
{
    ++suiVoidCalls;
}

// S receives return type, name and parameter list. The list keeps its own parentheses so that its
// commas don't split the macro argument.
#define APITest_SLOTS(S)                                                                                               \
    S(int, IntSlot, (int))                                                                                             \
    S(float, FloatSlot, ())                                                                                            \
    S(float, OtherFloatSlot, (int, float))                                                                             \
    S(void*, PointerSlot, (unsigned))                                                                                  \
    S(Record, RecordSlot, (int))                                                                                       \
    S(double, DoubleSlot, ())                                                                                          \
    S(bool, BoolSlot, ())                                                                                              \
    S(int, FormatSlot, (char*, const char*, ...))                                                                      \
    S(void, VoidSlot, ())
GLAPI_DECLARE_TABLE(APITest, APITest_SLOTS)

inline constexpr char APITestName[] = "Test";

// A family that fills two slots and leaves the others to the stubs.
class GLAPITest : public GLBaseAPI_t<APITest, APITestName> {
public:
    // Writes just the slots it implements. With mbFillVoid off, VoidSlot keeps whatever Init put
    // there, which the second test relies on.
    void InitAPI() override
    {
        mAPI.IntSlot = &Answer42;
        mAPI.FloatSlot = &ThreePointFive;
        if (mbFillVoid)
            mAPI.VoidSlot = &CountCall;
    }

    bool mbFillVoid = true;
};

TEST(GLBaseAPITest, UnfilledSlotsAnswerAZeroOfTheirOwnType)
{
    GLAPITest family;
    family.Init();
    APITest* api = family.GetAPI();

    EXPECT_EQ(api->IntSlot(7), 42);
    // The filled float slot leaves 3.5 in the float return register; the
    // stub of the other float slot must still answer 0.
    EXPECT_EQ(api->FloatSlot(), 3.5f);
    EXPECT_EQ(api->OtherFloatSlot(1, 2.0f), 0.0f);
    EXPECT_EQ(api->PointerSlot(5), nullptr);
    const Record record = api->RecordSlot(3);
    EXPECT_EQ(record.a, 0);
    EXPECT_EQ(record.b, 0.0f);
    EXPECT_EQ(record.c, nullptr);
    EXPECT_EQ(api->DoubleSlot(), 0.0);
    EXPECT_FALSE(api->BoolSlot());
    char text[8] = "x";
    // The buffer must stay "x": the stub of a formatting slot returns 0 and writes nothing through
    // its arguments.
    EXPECT_EQ(api->FormatSlot(text, "%d %f", 1, 2.0), 0);
    EXPECT_STREQ(text, "x");
}

TEST(GLBaseAPITest, InitClearsTheTableBeforeTheFamilyFillsIt)
{
    GLAPITest family;
    family.Init();
    // The first Init stored CountCall in VoidSlot. If the second didn't clear the table, that
    // pointer would survive and the call below would raise the counter to 1.
    family.mbFillVoid = false;
    family.Init();
    suiVoidCalls = 0;
    family.GetAPI()->VoidSlot();
    EXPECT_EQ(suiVoidCalls, 0);
    // The size is the number of slots, 9 as in the list above, not a number of bytes.
    EXPECT_EQ(family.GetAPISize(), 9u);
    EXPECT_EQ(family.GetAPIStruct(), family.GetAPI());
}

class GLAPIFamiliesTest : public GLFakeEngine {};

TEST_F(GLAPIFamiliesTest, ManagerPublishesEveryFamily)
{
    // The array copies the pointers' values, so it is filled inside the test body, after SetUp has
    // built the logic manager.
    const void* const tables[] = {
        gpAPIGameObj,  gpAPIDebug,           gpAPIInput,     gpAPILogic,       gpAPIHUD,
        gpAPICamera,   gpAPIPhysic,          gpAPIAudio,     gpAPI3dObj,       gpAPIUtil,
        gpAPIString,   gpAPIEmitter,         gpAPIPackage,   gpAPIEnvironment, gpAPINavMesh,
        gpAPIResource, gpAPIEngine,          gpAPIWindows,   gpAPIXBOX360,     gpAPIGraphics,
        gpAPILight,    gpAPISaveGame,        gpAPIMovie,     gpAPINetwork,     gpAPIWII,
        gpAPIOnline,   gpAPIBSpline,         gpAPIGraph,     gpAPIZone,        gpAPICurve,
        gpAPISoftBody, gpAPIMoveRecognition, gpAPIAnimation, gpAPIDataMining,  gpAPIContent,
        gpAPIPS3,      gpAPICutscene,        gpAPICity,      gpAPIAudio2,      gpAPI3DS,
    };
    for (const void* table : tables)
        EXPECT_NE(table, nullptr);
}

TEST_F(GLAPIFamiliesTest, AbsentFamiliesAnswerZeroFromEverySlot)
{
    // These tables are reached by index instead of by slot name, so an index has to stay below the
    // table's kSlotCount. The last three checks tie that constant to the slot count the family
    // itself declares.
    EXPECT_EQ(gpAPIPS3->slots[0](), 0u);
    EXPECT_EQ(gpAPIPS3->slots[2](), 0u);
    EXPECT_EQ(gpAPIWindows->slots[31](), 0u);
    EXPECT_EQ(gpAPINetwork->slots[61](), 0u);
    EXPECT_EQ(APIPS3::kSlotCount, GLAPIPS3::kPlatformSlotCount);
    EXPECT_EQ(APINetwork::kSlotCount, GLAPINetwork::kPlatformSlotCount);
    EXPECT_EQ(APIContent::kSlotCount, GLAPIContent::kPlatformSlotCount);
}

} // namespace

} // namespace GLBaseAPITest_cpp
