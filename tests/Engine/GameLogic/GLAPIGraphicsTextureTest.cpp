// The graphics family's texture replacement over texture resources of a
// library: every use of the replaced texture draws the replacement, a
// texture replaced by itself draws its own again, and what does not resolve
// to two textures, or would make a loop of replacements, changes nothing.
#include <gtest/gtest.h>

#include "../Graphics/GraphicsTestFixture.h"
#include "../Resources/RZModelTestFixture.h"
#include "Engine/GameLogic/GLAPIGraphics.h"
#include "Engine/Resources/RZTexture.h"

namespace GLAPIGraphicsTextureTest_cpp {

namespace {

using namespace romwriter;

// Loads two 16 by 16 textures from one library, links one to the other through the API by handle,
// and reads the link back with GetReplacement and GetTexture. The link lives in the texture
// object, so each test starts with both textures drawing their own picture. TearDown replaces each
// texture by itself to take off what a test left, and must do so before the base fixture tears
// down.
constexpr uint32_t kScreenName = 0x7E0201, kPictureName = 0x7E0202;
constexpr uint16_t kSide = 16;
// The refusal tests use this beside kNoResourceHandle: it looks like a real handle, so the refusal
// has to come from the look-up.
constexpr ResourceHandle kStale = 0x12345;

class GLAPIGraphicsTextureTest : public RZModelTestT<GraphicsTest> {
protected:
    void SetUp() override
    {
        RZModelTestT<GraphicsTest>::SetUp();
        mFamily.Init();
        mpAPI = mFamily.GetAPI();
        const TextureHeader header{kSide, kSide, 1, CM_TEXFMT_RGBA8888};
        ASSERT_TRUE(LoadLibrary(kChunkTextureLibrary, {TextureRecord(kScreenName, header, false, -1),
                                                       TextureRecord(kPictureName, header, false, -1)}));
        mpScreen = Find<RZTexture>(CM_RESOURCE_TEXTURE, kScreenName);
        mpPicture = Find<RZTexture>(CM_RESOURCE_TEXTURE, kPictureName);
        ASSERT_NE(mpScreen, nullptr);
        ASSERT_NE(mpPicture, nullptr);
    }

    void TearDown() override
    {
        // Both handles are read from the textures, so this has to run while the library's
        // resources are still loaded.
        mpAPI->TextureReplace(mpScreen->GetHandle(), mpScreen->GetHandle());
        mpAPI->TextureReplace(mpPicture->GetHandle(), mpPicture->GetHandle());
        RZModelTestT<GraphicsTest>::TearDown();
    }

    GLAPIGraphics mFamily;
    APIGraphics* mpAPI = nullptr;
    RZTexture* mpScreen = nullptr;
    RZTexture* mpPicture = nullptr;
};

TEST_F(GLAPIGraphicsTextureTest, TheReplacedTextureDrawsTheReplacementUntilReplacedByItself)
{
    // Taken before the link is made, so the last check can tell the texture's own picture from any
    // other non-null one.
    GRTexture* own = mpScreen->GetTexture(false);
    mpAPI->TextureReplace(mpScreen->GetHandle(), mpPicture->GetHandle());
    EXPECT_EQ(mpScreen->GetReplacement(), mpPicture);
    EXPECT_EQ(mpScreen->GetTexture(false), mpPicture->GetTexture(false));
    mpAPI->TextureReplace(mpScreen->GetHandle(), mpScreen->GetHandle());
    EXPECT_EQ(mpScreen->GetReplacement(), nullptr);
    EXPECT_EQ(mpScreen->GetTexture(false), own);
}

TEST_F(GLAPIGraphicsTextureTest, WhatDoesNotResolveToTwoTexturesChangesNothing)
{
    const ResourceHandle screen = mpScreen->GetHandle(), picture = mpPicture->GetHandle();
    const struct Case {
        const char* name;
        ResourceHandle replaced, replacement;
    } cases[] = {
        {"no replacement", screen, kNoResourceHandle},
        {"no replaced texture", kNoResourceHandle, picture},
        {"a stale replacement", screen, kStale},
        {"a stale replaced texture", kStale, picture},
    };
    // The cases share the two textures without a reset between them, as each must leave both links
    // empty for the next.
    for (const Case& c : cases) {
        mpAPI->TextureReplace(c.replaced, c.replacement);
        EXPECT_EQ(mpScreen->GetReplacement(), nullptr) << c.name;
        EXPECT_EQ(mpPicture->GetReplacement(), nullptr) << c.name;
    }
}

// Drawing either texture would follow the loop for ever.
TEST_F(GLAPIGraphicsTextureTest, AReplacementThatLeadsBackIsRefused)
{
    mpAPI->TextureReplace(mpScreen->GetHandle(), mpPicture->GetHandle());
    // Screen already leads to picture, so this link would close the loop. The first link stays,
    // and both textures end at the picture's own GRTexture.
    mpAPI->TextureReplace(mpPicture->GetHandle(), mpScreen->GetHandle());
    EXPECT_EQ(mpScreen->GetReplacement(), mpPicture);
    EXPECT_EQ(mpPicture->GetReplacement(), nullptr);
    EXPECT_EQ(mpPicture->GetTexture(false), mpScreen->GetTexture(false));
}

} // namespace

} // namespace GLAPIGraphicsTextureTest_cpp
