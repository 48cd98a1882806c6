// The material slots of the 3dObj family through its table: the tint and
// its colour rule, switching materials one by one and by shared name,
// swaps, instances left alone, animation handles and text colours.
#include <memory>
#include <string>

#include "../GameObj/GO3dObjRenderFixture.h"
#include "../Hud/HUDTestStrings.h"
#include "BaseUtils/Math/BUVector4.h"
#include "Engine/GameLogic/GLAPI3dObj.h"
#include "Engine/GameObj/GeomMaterialInfo.h"
#include "Engine/Hud/3ds/HUDTxtMgrImp.h"
#include "Engine/Hud/HUDTxtMgrBC.h"
#include "Engine/Multithread/MTThreadMgr.h"

namespace GLAPI3dObjMaterialsTest_cpp {

namespace {

using namespace romwriter;

constexpr uint32_t kModel = 0x3DA7;
constexpr uint32_t kPlain = 0x7A00;
constexpr uint32_t kMulti = 0x7A01;
constexpr uint32_t kAnim5 = 0xA5;
// Valid indices are 0 to 6, so the tests also pass this count as the first index past the end.
constexpr unsigned kMaterials = 7;
constexpr GameObjHandle kNoObject = 0xFFFFFFFFu;

// 0 plain; 1, 2, 3 and 5 share kMulti and are flagged for multi-enable,
// 4 shares the name without the flag; 2 has six animations, the sixth
// named kAnim5; 6 carries a normal map.
Geometry Materials()
{
    // The materials' own keys start at 0xD00 and differ from the names in materialNames, so a
    // lookup by kPlain or kMulti has to go through that table.
    Geometry geometry;
    geometry.sphere = {0.0f, 0.0f, 0.0f, 1.0f};
    for (uint32_t i = 0; i < kMaterials; ++i) {
        MaterialDesc material;
        material.key = 0xD00 + i;
        if (i >= 1 && i <= 5 && i != 4)
            material.secondFlags = GO3dObjImp::kMaterialRuntimeInfo;
        if (i == 2) {
            MaterialAnimChannelDesc channel;
            channel.type = CM_MATANIM_SCALAR_A;
            channel.keys = {{0.0f, 0, {0}}, {1.0f, 0, {0}}};
            MaterialAnimDesc animation;
            animation.channels = {channel};
            // Six equal animations make index 5 valid, but the index table names just that one. A
            // count of named animations therefore gives 1, not 6.
            material.animations.assign(6, animation);
            material.index = {{kAnim5, 5}};
        }
        if (i == 6)
            material.normalMapSlot = 0;
        geometry.materials.push_back(MaterialChunk(material));
    }
    // The five kMulti entries stand next to each other in material order. The multi-enable test
    // relies on this: its walk meets 1, 2 and 3 before the unflagged 4.
    geometry.materialNames = {{kPlain, 0}, {kMulti, 1}, {kMulti, 2}, {kMulti, 3},
                              {kMulti, 4}, {kMulti, 5}, {0x7A06, 6}};
    GeomLOD lod;
    geometry.lods.push_back(lod);
    return geometry;
}

class GLAPI3dObjMaterialsTest : public GO3dObjRenderTestBase {
protected:
    void SetUp() override
    {
        GO3dObjRenderTestBase::SetUp();
        mFamily.Init();
        mpAPI = mFamily.GetAPI();
        mpObject = Object(LoadedModel(kModel, Materials()));
        h = mpObject->GetHandle();
    }

    // A material without a record counts as not enabled, the same answer as for one that is
    // switched off.
    bool Enabled(GO3dObj* object, unsigned material)
    {
        const GeomMaterialInfo* info = object->GetMaterialInfo(material, 0, false);
        return info != nullptr && info->enabled != 0;
    }

    GLAPI3dObj mFamily;
    API3dObj* mpAPI = nullptr;
    GO3dObj* mpObject = nullptr;
    GameObjHandle h = 0;
};

// Components become bytes by scaling with 255 and rounding: 0.5 gives 127.5 and is stored as 128,
// 0.25 gives 63.75 and is stored as 64. Reading back divides by 255, so 0.5 returns as 128/255.
// Alpha 0 clears the flag and leaves the bytes, and the getter then answers zeros.
TEST_F(GLAPI3dObjMaterialsTest, TheTintTakesTheColourRuleAndAlphaZeroTakesItOff)
{
    mpAPI->SetMaterialColor(h, nullptr, BUVector4(1.0f, 0.5f, 0.0f, 1.0f));
    // Points into the object, so the later checks see the bytes as each call leaves them.
    const uint8_t* bytes = mpObject->renderExtra.colour;
    EXPECT_EQ(bytes[0], 255);
    EXPECT_EQ(bytes[1], 128);
    EXPECT_EQ(bytes[2], 0);
    EXPECT_EQ(bytes[3], 255);
    BUVector4 out(9, 9, 9, 9);
    mpAPI->MaterialColorGet(h, nullptr, out);
    EXPECT_EQ(out, BUVector4(1.0f, 128.0f / 255.0f, 0.0f, 1.0f));

    // A negative component is no colour, not full colour.
    mpAPI->SetMaterialColor(h, nullptr, BUVector4(-0.5f, 0.25f, 0.0f, 1.0f));
    EXPECT_EQ(bytes[0], 0);
    EXPECT_EQ(bytes[1], 64);

    // 0.2 would be stored as 51, so the 64 still found in the second byte comes from the call
    // before.
    mpAPI->SetMaterialColor(h, nullptr, BUVector4(0.2f, 0.2f, 0.2f, 0.0f));
    EXPECT_EQ(mpObject->flags3d & GO3dObjBC::kFlags3dMaterialColour, 0u);
    EXPECT_EQ(bytes[1], 64) << "the bytes are kept";
    mpAPI->MaterialColorGet(h, nullptr, out);
    EXPECT_EQ(out, BUVector4(0.0f, 0.0f, 0.0f, 0.0f));
}

// The walk starts at the first material of the name and stops at the first one without the flag.
// Materials 1, 2 and 3 are switched, 4 ends the walk and 5 stays off although it is flagged.
// Switching off clears material 2 again, and the query follows.
TEST_F(GLAPI3dObjMaterialsTest, MultiEnableSwitchesTheFlaggedMaterialsOfTheNameUntilOneIsNot)
{
    mpAPI->MaterialEnableMulti(h, nullptr, kMulti, true);
    EXPECT_TRUE(Enabled(mpObject, 1));
    EXPECT_TRUE(Enabled(mpObject, 2));
    EXPECT_TRUE(Enabled(mpObject, 3));
    EXPECT_FALSE(Enabled(mpObject, 5)) << "the walk ended at material 4";
    EXPECT_TRUE(mpAPI->MaterialIsMultiEnabled(h, nullptr, kMulti));
    EXPECT_FALSE(mpAPI->MaterialIsMultiEnabled(h, nullptr, kPlain)) << "not a multi material";
    mpAPI->MaterialEnableMulti(h, nullptr, kMulti, false);
    EXPECT_FALSE(Enabled(mpObject, 2));
    EXPECT_FALSE(mpAPI->MaterialIsMultiEnabled(h, nullptr, kMulti));
}

TEST_F(GLAPI3dObjMaterialsTest, EnableAndSwapCheckIndicesAndTheSwapProperty)
{
    mpAPI->MaterialSetEnable(h, nullptr, 0, false);
    // Index 7 is past the last material, and the call has to ignore it.
    mpAPI->MaterialSetEnable(h, nullptr, kMaterials, false);
    EXPECT_FALSE(Enabled(mpObject, 0));
    struct Case {
        const char* name;
        uint32_t material, with;
        uint16_t swapped;
    };
    // A material starts with its own index as swapIndex, so a refused swap leaves 2 at 2 and 3 at
    // 3. The rows share one object and their order matters: the first row checks that material 0
    // still reads 0, which the second row changes to 1.
    const Case cases[] = {
        {"material past the count", kMaterials, 0, 0},
        {"compatible", 0, 1, 1},
        {"with past the count", 2, kMaterials, 2},
        {"normal map against none", 3, 6, 3},
    };
    for (const Case& c : cases) {
        mpAPI->MaterialSwap(h, nullptr, c.material, c.with);
        const GeomMaterialInfo* info = mpObject->GetMaterialInfo(c.material < kMaterials ? c.material : 0, 0, false);
        ASSERT_NE(info, nullptr);
        EXPECT_EQ(info->swapIndex, c.swapped) << c.name;
    }
}

// Changes to enabling and swapping through an instance must not reach the source object. Material
// 0 starts enabled and material 1 disabled, so a call that got through would flip one of them. The
// tint differs: it is set and read on the instance's own handle.
TEST_F(GLAPI3dObjMaterialsTest, AnInstanceIsLeftAloneButStillReadsItsTint)
{
    GO3dObj* instance = Instance(mpObject);
    const GameObjHandle ih = instance->GetHandle();
    mpAPI->MaterialSetEnable(ih, nullptr, 0, false);
    mpAPI->MaterialEnableMulti(ih, nullptr, kMulti, true);
    mpAPI->MaterialSwap(ih, nullptr, 0, 1);
    EXPECT_TRUE(Enabled(mpObject, 0));
    EXPECT_FALSE(Enabled(mpObject, 1));
    EXPECT_EQ(mpObject->GetMaterialInfo(0, 0, false)->swapIndex, 0);
    mpAPI->SetMaterialColor(ih, nullptr, BUVector4(0.0f, 0.0f, 1.0f, 1.0f));
    BUVector4 out(9, 9, 9, 9);
    mpAPI->MaterialColorGet(ih, nullptr, out);
    EXPECT_EQ(out, BUVector4(0.0f, 0.0f, 1.0f, 1.0f));
    EXPECT_EQ(mpAPI->MaterialGetCount(ih, nullptr), kMaterials) << "an instance reads its source's model";
}

TEST_F(GLAPI3dObjMaterialsTest, AnimationHandlesNameTheMaterialAndTheAnimation)
{
    // A handle holds the material in the upper 16 bits and the animation in the lower ones, so
    // animation 5 of material 2 is 0x20005. A material past the count, an unknown name and a
    // material without animations all give the same "none" value.
    EXPECT_EQ(mpAPI->FindMaterialAnimHandleFromCRC(h, nullptr, 2, kAnim5), 0x20005u);
    EXPECT_EQ(mpAPI->FindMaterialAnimHandleFromCRC(h, nullptr, kMaterials, kAnim5), kNoMaterialAnimHandle);
    EXPECT_EQ(mpAPI->FindMaterialAnimHandleFromCRC(h, nullptr, 2, 0xFFFFFFFFu), kNoMaterialAnimHandle);
    EXPECT_EQ(mpAPI->FindMaterialAnimHandleFromCRC(h, nullptr, 1, kAnim5), kNoMaterialAnimHandle);
    // The handle is composed from the two numbers alone, so it comes out even for an object handle
    // that finds nothing.
    EXPECT_EQ(mpAPI->MaterialAnimGetHandle(0xFFFFFFFFu, nullptr, 3, 2), 0x30002u);
    EXPECT_EQ(mpAPI->MaterialAnimGetCount(h, nullptr, 2), 1u) << "the animations with a name";
    mpAPI->MaterialAnimPlay(h, nullptr, 0, 0x20005u, 0, kNoGameObjHandle, nullptr);
    mpAPI->MaterialAnimSetSpeedScaleByGeom(h, nullptr, 0, 2, 0.5f);
    EXPECT_EQ(mpAPI->MaterialAnimGetSpeedScale(h, nullptr, 2), 0.5f);
    // A shared name resolves to its first material, here 1, although the animation was played on
    // material 2.
    EXPECT_EQ(mpAPI->MaterialAnimGetDurationByGeomAndCRC(h, nullptr, 0, kMulti), 0.0f)
        << "the first material of the name has no player";
    EXPECT_EQ(mpAPI->FindMaterialIndexFromCRC(h, nullptr, kPlain), 0u);
    EXPECT_EQ(mpAPI->FindMaterialIndexFromCRC(h, nullptr, 0xFFFFFFFFu), GLAPI3dObj::kNoIndex);
    // An index in range without a name string gives an empty string, while one past the count
    // gives a null pointer.
    EXPECT_STREQ(mpAPI->MaterialGetName(h, nullptr, 0), "");
    EXPECT_EQ(mpAPI->MaterialGetName(h, nullptr, kMaterials), nullptr);
}

// The 9s mark an output that was not written. The same colour is set twice, before and after the
// text exists, and is kept just the second time, with the tint's rounding: 0.5 becomes 128/255 and
// 0.25 becomes 64/255.
TEST_F(GLAPI3dObjMaterialsTest, TextColoursNeedATextAndAColourInRange)
{
    BUVector4 out(9, 9, 9, 9);
    mpAPI->MaterialSetTextAlternateColor(h, nullptr, 0, 1, BUVector4(0.5f, 1.0f, 0.0f, 0.25f));
    mpAPI->MaterialGetTextAlternateColor(h, nullptr, 0, 1, out);
    EXPECT_EQ(out, BUVector4(9, 9, 9, 9)) << "no text yet";

    mpAPI->MaterialSetFormatedText(h, nullptr, 0, u"Hi");
    char16_t text[8] = {};
    EXPECT_EQ(mpAPI->MaterialGetText(h, nullptr, 0, text, 8), 2u);
    EXPECT_EQ(text[0], u'H');
    // A material index far past the count: the text of material 0 must survive, since its colour
    // is set next.
    mpAPI->MaterialSetText(h, nullptr, 0xFFFFFFFFu, 0u);
    mpAPI->MaterialSetTextAlternateColor(h, nullptr, 0, 1, BUVector4(0.5f, 1.0f, 0.0f, 0.25f));
    mpAPI->MaterialGetTextAlternateColor(h, nullptr, 0, 1, out);
    EXPECT_EQ(out, BUVector4(128.0f / 255.0f, 1.0f, 0.0f, 64.0f / 255.0f));

    const uint32_t past = Text3DInfo::kColours;
    BUVector4 untouched(9, 9, 9, 9);
    // The colour index is checked in the setter and the getter, and the material index in the
    // getter; a refused read leaves the output as it was.
    mpAPI->MaterialSetTextAlternateColor(h, nullptr, 0, past, BUVector4(1, 1, 1, 1));
    mpAPI->MaterialGetTextAlternateColor(h, nullptr, 0, past, untouched);
    EXPECT_EQ(untouched, BUVector4(9, 9, 9, 9));
    mpAPI->MaterialGetTextAlternateColor(h, nullptr, kMaterials, 0, untouched);
    EXPECT_EQ(untouched, BUVector4(9, 9, 9, 9));
}

TEST_F(GLAPI3dObjMaterialsTest, TheTextOffsetNeedsTheMaterialsTextData)
{
    EXPECT_EQ(mpAPI->MaterialGetTextOffsetY(h, nullptr, 0), 0.0f);
    // Dropped, not remembered: the value has to be set again once the style has made the text
    // data.
    mpAPI->MaterialSetTextOffsetY(h, nullptr, 0, 2.5f);
    EXPECT_EQ(mpAPI->MaterialGetTextOffsetY(h, nullptr, 0), 0.0f) << "no text data before a text style";

    // Any resource serves as the style here: it only makes the text data.
    const ResourceHandle style = mpObject->sourceInfo->geomInfos[0].geometry->GetHandle();
    mpAPI->MaterialSetTextStyle(h, nullptr, 0, style);
    mpAPI->MaterialSetTextOffsetY(h, nullptr, 0, 2.5f);
    mpAPI->MaterialSetTextOffsetY(h, nullptr, kMaterials, 7.0f);
    EXPECT_EQ(mpAPI->MaterialGetTextOffsetY(h, nullptr, 0), 2.5f);
    EXPECT_EQ(mpAPI->MaterialGetTextOffsetY(h, nullptr, 1), 0.0f);
    EXPECT_EQ(mpAPI->MaterialGetTextOffsetY(h, nullptr, kMaterials), 0.0f);
    EXPECT_EQ(mpAPI->MaterialGetTextOffsetY(kNoObject, nullptr, 0), 0.0f);
    // The handle used as the style belongs to the model's own geometry, so it is taken out again
    // before the fixture goes down.
    mpAPI->MaterialSetTextStyle(h, nullptr, 0, kNoResourceHandle);
}

TEST_F(GLAPI3dObjMaterialsTest, ASubtitleTextIsFormattedInTheWorkBufferAndSetOnTheFirstObject)
{
    // The work buffer belongs to the thread and may already be set up. The test creates it only
    // when its size is 0, and releases it only in that case.
    MMWorkBuffer& work = MTThreadMgr::GetThreadData()->mWorkBuffer;
    const bool ownBuffer = work.GetSize() == 0;
    if (ownBuffer)
        work.Init(2 * HUDTxtMgrBC::kFormatBufferBytes);
    // The fill level is compared at the end, since formatting borrows a block that has to be
    // returned even when the string is unknown.
    const unsigned used = work.GetUsed();

    mpAPI->MaterialSetFormatedText(h, nullptr, 0, u"Hi");
    EXPECT_EQ(mpAPI->MaterialSetTextSubTitle(kNoObject, nullptr, 0, 0x7E57u, 0u), 0u);
    char16_t text[8] = {};
    EXPECT_EQ(mpAPI->MaterialGetText(h, nullptr, 0, text, 8), 2u) << "no object, nothing set";

    // No package knows the string: an empty text replaces the old one.
    EXPECT_EQ(mpAPI->MaterialSetTextSubTitle(h, nullptr, 0, 0x7E57u, 1u, 42), 0u);
    EXPECT_EQ(mpAPI->MaterialGetText(h, nullptr, 0, text, 8), 0u);
    EXPECT_EQ(work.GetUsed(), used) << "the block is given back";
    if (ownBuffer)
        work.Release();
}

} // namespace

namespace {

// The caller's arguments are read for the string's placeholders and
// printed into the material's text.
TEST_F(GLAPI3dObjMaterialsTest, TextsPrintTheCallersArguments)
{
    HUDTxtMgrImp texts;
    // The manager is a local, so the global has to be cleared before the test returns. The checks
    // in between are all EXPECT, which do not leave the function, so the last line is reached even
    // after a failure.
    gpHUDTxtMgrPtr = &texts;
    HUDTestStrings strings;
    // The first placeholder, 0xE008, prints the integer argument and the second, 0xE007, the
    // string. With 42 and "max" the text is "HP 42/max", 9 characters.
    strings.Enter(7, {HUDTestStrings::Table(
                         {u"HP " + std::u16string(1, char16_t(0xE008)) + u"/" + std::u16string(1, char16_t(0xE007))})});
    // The package number sits above bit 20, matching the 7 given to Enter, and the string's index
    // below it is 0.
    const StringHandle string = 7u << 20;
    char16_t text[16] = {};
    mpAPI->MaterialSetText(h, nullptr, 0, string, 42, u"max");
    EXPECT_EQ(mpAPI->MaterialGetText(h, nullptr, 0, text, 16), 9u);
    EXPECT_EQ(std::u16string(text), u"HP 42/max");
    // The subtitle call takes one more fixed argument, the 0, before the values to print. Its
    // result is the length of the new text, 6 for "HP 7/x".
    EXPECT_EQ(mpAPI->MaterialSetTextSubTitle(h, nullptr, 0, string, 0u, 7, u"x"), 6u);
    mpAPI->MaterialGetText(h, nullptr, 0, text, 16);
    EXPECT_EQ(std::u16string(text), u"HP 7/x");
    gpHUDTxtMgrPtr = nullptr;
}

} // namespace

} // namespace GLAPI3dObjMaterialsTest_cpp
