/*
 * Checks how 3D positioning parameters start out, take a path and let go of what they hold.
 * SetPath copies the caller's vertices and builds playlist entries pointing into that copy,
 * SetTransition rewrites durations in the copy, and SetPathPlayList lends the playlist to a path
 * object. The path must therefore be done with the lists before the parameters that own them are
 * destroyed.
 */
#include "SoundEngine/SeAudiolib/CSeGen3DParams.h"

#include <string>
#include <vector>

#include "SeEngineFixture.h"
#include "SoundEngine/SeAudiolib/CSeAttenuation.h"
#include "SoundEngine/SeAudiolib/CSePathManager.h"

namespace CSeGen3DParamsTest_cpp {

namespace {

// The durations all differ, so a test can tell which vertex was rewritten.
const std::vector<SePathVertex> kVertices = {{{0, 0, 0}, 100}, {{1, 0, 0}, 200}, {{2, 0, 0}, 300}, {{3, 0, 0}, 400}};

} // namespace

class CSeGen3DParamsTest : public SeEngineTest {};

TEST_F(CSeGen3DParamsTest, NewParametersAreDynamicAndFollowOrientationOneUnitAhead)
{
    CSeGen3DParams params;
    const Gen3DParams& p = params.m_Params;
    EXPECT_EQ(p.m_eType, SePositioningType_Undefined);
    EXPECT_EQ(p.m_uAttenuationID, 0u);
    EXPECT_EQ(p.m_pAttenuation, nullptr);
    EXPECT_EQ((std::vector<float>{p.m_Position.X, p.m_Position.Y, p.m_Position.Z}), (std::vector<float>{0, 0, 1}));
    EXPECT_TRUE(p.m_bIsDynamic);
    EXPECT_TRUE(p.m_bFollowOrientation);
    EXPECT_FALSE(p.m_bIsSpatialized || p.m_bIsConeEnabled || p.m_bIsPanningFromRTPC || p.m_bIsLooping);
    EXPECT_EQ(p.m_fConeOutsideVolume, 0.0f);
    EXPECT_EQ(p.m_fConeLoPass, 0.0f);
    EXPECT_EQ(p.m_ulNumVertices, 0u);
    EXPECT_EQ(p.m_ulNumPlaylistItem, 0u);
}

// Each list must lie within the vertices; a path that breaks it keeps nothing.
TEST_F(CSeGen3DParamsTest, PathListsAreCheckedAgainstTheVertices)
{
    struct Case {
        const char* name;
        uint32_t numVertices;
        std::vector<SePathListItemOffset> lists;
        SERESULT result;
    };
    // Worked against 4 vertices: offset 4 is refused even for an empty list, 3 + 2 reaches 5, and
    // 1 + INT32_MAX would overflow a signed sum, so a bounds check must not rely on one. Lists may
    // overlap, as {1, 0} and {0, 4} do.
    const Case cases[] = {
        {"two lists", 4, {{0, 2}, {2, 2}}, SE_Success},
        {"an empty list", 4, {{1, 0}, {0, 4}}, SE_Success},
        {"offset past the vertices", 4, {{0, 2}, {4, 0}}, SE_Fail},
        {"count running past them", 4, {{3, 2}}, SE_Fail},
        {"negative count", 4, {{1, -1}}, SE_Fail},
        {"huge count", 4, {{1, INT32_MAX}}, SE_Fail},
        {"no vertices", 0, {{0, 1}}, SE_InvalidParameter},
        {"no lists", 4, {}, SE_InvalidParameter},
    };
    for (const Case& c : cases) {
        CSeGen3DParams params;
        const SERESULT result =
            params.SetPath(kVertices.data(), c.numVertices, c.lists.empty() ? nullptr : c.lists.data(),
                           static_cast<uint32_t>(c.lists.size()));
        EXPECT_EQ(result, c.result) << c.name;
        const Gen3DParams& p = params.m_Params;
        // The bad list may follow a good one, as {4, 0} follows {0, 2}, yet no partial path may
        // remain.
        if (result != SE_Success) {
            EXPECT_EQ(p.m_ulNumVertices, 0u) << c.name;
            EXPECT_EQ(p.m_ulNumPlaylistItem, 0u) << c.name;
            continue;
        }
        ASSERT_EQ(p.m_ulNumPlaylistItem, c.lists.size()) << c.name;
        for (size_t i = 0; i < c.lists.size(); ++i) {
            // Entries point into the parameters' own copy, not into kVertices.
            EXPECT_EQ(p.m_pArrayPlaylist[i].pVertices, p.m_pArrayVertex + c.lists[i].ulVerticesOffset) << c.name;
            EXPECT_EQ(p.m_pArrayPlaylist[i].iNumVertices, c.lists[i].iNumVertices) << c.name;
        }
    }
}

// The last vertex of each list lasts the transition time.
TEST_F(CSeGen3DParamsTest, TransitionTimesGoToTheLastVertexOfEachList)
{
    CSeGen3DParams params;
    // Set before there is a path, so SetPath has to apply the stored time.
    params.SetTransition(50);
    // The last vertices are 0 + 2 - 1 = 1 and 2 + 2 - 1 = 3. The empty list at offset 1 has none;
    // the same sum would give 0, so vertex 0 keeping its 100 shows that the list is skipped.
    const std::vector<SePathListItemOffset> lists = {{0, 2}, {2, 2}, {1, 0}};
    ASSERT_EQ(params.SetPath(kVertices.data(), 4, lists.data(), 3), SE_Success);
    std::vector<int32_t> durations;
    for (uint32_t i = 0; i < 4; ++i)
        durations.push_back(params.m_Params.m_pArrayVertex[i].Duration);
    EXPECT_EQ(durations, (std::vector<int32_t>{100, 50, 300, 50}));
    // With a path in place, the new time goes straight to the same two vertices.
    params.SetTransition(700);
    EXPECT_EQ(params.m_Params.m_pArrayVertex[1].Duration, 700);
    EXPECT_EQ(params.m_Params.m_pArrayVertex[3].Duration, 700);
    EXPECT_EQ(params.m_Params.m_pArrayVertex[2].Duration, 300);
    // The caller's vertices are a copy's source only.
    EXPECT_EQ(kVertices[1].Duration, 200);
    params.Term();
    EXPECT_EQ(params.m_Params.m_ulNumVertices, 0u);
    EXPECT_EQ(params.m_Params.m_pArrayPlaylist, nullptr);
}

TEST_F(CSeGen3DParamsTest, PlayListsGoToThePathAndTheAttenuationReferenceIsDropped)
{
    const std::vector<SePathListItemOffset> lists = {{0, 2}, {2, 2}};
    CSePath* path = g_pPathManager->AddPathToList();
    ASSERT_NE(path, nullptr);
    CSeAttenuation* attenuation = CSeAttenuation::Create(77);
    {
        CSeGen3DParamsEx params;
        // Set first because SetPathPlayList hands the mode to the path along with the lists.
        params.m_Params.m_ePathMode = SeContinuousSequence;
        ASSERT_EQ(params.SetPath(kVertices.data(), 4, lists.data(), 2), SE_Success);
        EXPECT_EQ(params.SetPathPlayList(path, &params.m_PathState), SE_Success);
        EXPECT_EQ(path->m_pPathsList, params.m_Params.m_pArrayPlaylist);
        EXPECT_EQ(path->m_ulListSize, 2u);
        EXPECT_EQ(path->m_PathMode, SeContinuousSequence);
        // The path still points at the playlist owned by params, so it is removed before the block
        // ends.
        EXPECT_EQ(g_pPathManager->RemovePathFromList(path), SE_Success);

        // A referenced attenuation is released with the parameters.
        attenuation->AddRef();
        params.m_Params.m_pAttenuation = attenuation;
        // One reference is the test's own from Create; the other stands for the pointer just
        // stored in params, whose destruction gives it up.
        EXPECT_EQ(attenuation->RefCount(), 2);
        // Played flags are the parameters' to free.
        params.m_PathState.pbPlayed = static_cast<bool*>(SE::MemoryMgr::Malloc(g_DefaultPoolId, 2));
    }
    EXPECT_EQ(attenuation->RefCount(), 1);
    attenuation->Release();
}

} // namespace CSeGen3DParamsTest_cpp
