// Page sizes of every pooled engine class, in one place: the number of slots
// of the first page (added by the class's StaticInit) and of each page added
// on demand. The hash-entry pools are not listed: both of their sizes are
// the page size of their table type (BUMTHashEntry<K, V, N>: N and N).
#pragma once

#include <cstddef>

struct BUPoolPageSizes {
    const char* name;
    unsigned granularity; // N of BUPool<T, N>
    unsigned firstPage;   // 0: StaticInit adds no page
    unsigned growthPage;  // 0: a full pool hands out nothing more
};

// MMDefragNode and MMIndirectNode belong to the defragmenting heap and are
// never given pages. GLModuleStateArrayEntry gets a first page of 64 and
// growth pages of 16 so that module state arrays can always be recorded.
inline constexpr BUPoolPageSizes kBUPoolPageSizes[] = {
    {"ANCutScene", 16, 16, 16},
    {"ANTreeAnim", 16, 32, 32},
    {"ANTreeUtil", 16, 32, 32},
    {"GRMaterial", 16, 128, 64},
    {"GROctree", 16, 64, 16},
    {"PSColPlane", 16, 8, 4},
    {"PSManifold", 16, 256, 128},
    {"PSSoftBody", 16, 8, 4},
    {"RZAnimProc", 16, 16, 16},
    {"RZAnimTree", 16, 32, 32},
    {"RZCutScene", 16, 16, 8},
    {"RZGeometry", 16, 256, 16},
    {"RZSequence", 16, 16, 8},
    {"PSColSphere", 16, 96, 32},
    {"RZAnimGraph", 16, 512, 64},
    {"RZAudioBank", 16, 256, 64},
    {"RZHeightMap", 32, 32, 8},
    {"RZHierarchy", 16, 64, 32},
    {"RZLogicCode", 16, 512, 64},
    {"RZParamTree", 32, 32, 8},
    {"RZParamGraph", 32, 32, 8},
    {"RZTextStyle", 16, 32, 8},
    {"GLParamBlock", 16, 2048, 256},
    {"MMDefragNode", 16, 0, 0},
    {"PSObjColPrim", 16, 96, 32},
    {"RZAnimBuffer", 16, 1536, 256},
    {"RZAudioEvent", 16, 1024, 128},
    {"RZBinaryData", 32, 128, 16},
    {"RZParamBlock", 32, 768, 64},
    {"RZParamGraph", 32, 32, 8},
    {"STCachedFile", 16, 32, 16},
    {"ADAudioBuffer", 16, 16, 8},
    {"ADAudioHandle", 16, 256, 64},
    {"ADAudioObject", 16, 256, 64},
    {"ANAnimationKF", 16, 128, 32},
    {"GOEmitterData", 32, 256, 128},
    {"PSRigidBodyGO", 16, 256, 16},
    {"RZAudioSample", 32, 1536, 128},
    {"RZMotionTrail", 16, 8, 4},
    {"ADOcclusionMap", 16, 16, 8},
    {"BUDbvtNodePool", 16, 64, 16},
    {"GRClipTreeNode", 16, 256, 64},
    {"GRCubeMapInfos", 16, 16, 16},
    {"MMIndirectNode", 16, 0, 0},
    {"PSCollisionMap", 16, 16, 8},
    {"RZAnimationCue", 16, 2560, 128},
    {"RZParticleType", 16, 512, 64},
    {"ADSndFileTask", 16, 32, 16},
    {"ANAnimationTree", 16, 64, 16},
    {"GLLogicInstance", 16, 1024, 128},
    {"GLPostedMessage", 16, 512, 128},
    {"GO3dObjAdvanced", 16, 16, 4},
    {"PSColConvexHull", 16, 24, 8},
    {"PSManifoldPoint", 16, 256, 64},
    {"PSRigidBodyPrim", 16, 40, 20},
    {"RZResourcesList", 16, 64, 32},
    {"ADAudioMemoryRef", 16, 1024, 256},
    {"ANAnimationKFAdd", 16, 32, 32},
    {"ANAnimationTrans", 16, 64, 16},
    {"ANCutSceneObject", 16, 32, 32},
    {"GRDynMeshIndexed", 16, 256, 64},
    {"GeomMaterialInfo", 32, 128, 32},
    {"PSColSweptSphere", 16, 24, 8},
    {"RZProjectedDecal", 32, 384, 32},
    {"ADPakStreamedFile", 16, 512, 256},
    {"GLCriticalSection", 16, 32, 32},
    {"GLParamBlockArray", 16, 512, 256},
    {"GO3dObjSourceInfo", 32, 256, 16},
    {"SBBaseConstraints", 16, 16, 8},
    {"ADCachedFileStream", 16, 32, 16},
    {"ADExtraHeaderInfos", 16, 16, 8},
    {"ADStreamFileOffset", 16, 512, 256},
    {"ANAnimationHandler", 16, 256, 32},
    {"OctreeMaterialInfo", 32, 128, 32},
    {"ADAudioObjectByBone", 16, 128, 32},
    {"APIAudio2Parameters", 16, 128, 64},
    {"GRMaterialAnimation", 16, 256, 16},
    {"RZAudioBankCutscene", 16, 256, 64},
    {"ColorKeyIndicesArray", 16, 1024, 16},
    {"MvMovieAudioFrameBuf", 16, 8, 8},
    {"STStreamedCachedFile", 16, 32, 16},
    {"ADIndirectStreamInfos", 16, 16, 8},
    {"ADPendingPrepareEvent", 16, 16, 8},
    {"GLParamBlockTransform", 16, 64, 16},
    {"GLPostedDelayedMessage", 16, 16, 8},
    {"GLModuleStateArrayEntry", 32, 64, 16},
    {"GRClippableSimpleSphere", 32, 128, 64},
    {"PSObjColPrimDynamicData", 16, 64, 8},
    {"GR3dObjShadowCasterInfos", 32, 256, 16},
    {"ADSndInMemoryFileHandle", 16, 32, 16},
    {"ANProceduralTransitionAdd", 16, 32, 16},
    {"RZRefResourceRequestEntry", 16, 128, 128},
    {"ADSndStreamingFileHandle", 16, 16, 8},
    {"ADSndIndirectStreamFileHandle", 16, 16, 8},
    {"CutSceneObjectStop_MsgDataIntern", 16, 16, 8},
    {"GOZone", 16, 32, 8},
    {"RZFont", 16, 4, 4},
    {"STFile", 16, 32, 16},
    {"GO3dObj", 32, 128, 16},
    {"GOGraph", 16, 8, 4},
    {"GOLight", 16, 12, 4},
    {"GOTimer", 16, 768, 128},
    {"RZCurve", 16, 32, 8},
    {"RZHAnim", 16, 2048, 256},
    {"ANCamera", 16, 4, 4},
    {"GOCamera", 16, 8, 4},
    {"GOSpline", 16, 8, 4},
    {"GROctree", 16, 64, 16},
    {"PSColBox", 16, 64, 16},
    {"STIOTask", 16, 16, 8},
    {"ANAnimCue", 16, 512, 256},
    {"ANBlender", 16, 64, 16},
    {"GOEmitter", 32, 256, 32},
    {"GOGameObj", 32, 512, 64},
    {"GRDynMesh", 16, 256, 64},
    {"GRTexture", 16, 256, 128},
    {"PSSdfCell", 16, 16, 4},
    {"RZTexture", 16, 256, 128},
};

namespace BUPoolPageSizesDetail {
constexpr bool SameName(const char* a, const char* b)
{
    for (; *a != '\0' && *a == *b; ++a, ++b) {
    }
    return *a == *b;
}

// Not constexpr: reaching it stops compilation, naming the missing class.
inline void ClassMissingFromPageSizeTable() {}
} // namespace BUPoolPageSizesDetail

// The row of a pooled class, at compile time; a class missing from the table
// or declared with another granularity does not compile.
consteval BUPoolPageSizes BUPoolPageSizesOf(const char* name, unsigned granularity)
{
    for (const BUPoolPageSizes& sizes : kBUPoolPageSizes) {
        if (BUPoolPageSizesDetail::SameName(sizes.name, name) && sizes.granularity == granularity)
            return sizes;
    }
    BUPoolPageSizesDetail::ClassMissingFromPageSizeTable();
    return {name, granularity, 0, 0};
}
