/*
 * Loading brings transition rules from bank records to usable form in two steps: each record is
 * read into a temporary array, then SetRules fills the member table, masking enum fields, turning
 * fade offsets from ms into samples and allocating an object for an enabled transition segment.
 * The table owns those objects. Both lookups scan from the last rule to the first, so a later rule
 * overrides an earlier one and rule 0 is the fallback. A rule with a transition segment is played
 * as two legs, which the two leg functions derive. Preparing the node prepares those segments too,
 * all or nothing.
 */
#include "SoundEngine/SeMusicEngine/CSeMusicTransAware.h"

#include "BaseUtils/Debug/BUAssert.h"
#include "SoundEngine/SeAudiolib/CSeBodyReader.h"
#include "SoundEngine/SeAudiolib/SeMemory.h"

namespace {

constexpr uint8_t kSyncTypeBits = 0x1F;
constexpr uint8_t kEntryTypeBits = 0x07;
constexpr uint8_t kFlagBit = 0x01;

// Only the offset changes unit; the transition time stays in ms. A fade must pass through here
// exactly once, since its type does not tell which unit the offset is in.
SeMusicFade ConvertFade(const SeMusicFade& fade)
{
    return SeMusicFade{fade.transitionTime, fade.eFadeCurve, SeMusicMsToSamplesTruncated(fade.iFadeOffset)};
}

bool ReadFade(CSeBodyReader& reader, SeMusicFade& fade)
{
    uint32_t curve = 0;
    if (!reader.ReadS32(fade.transitionTime) || !reader.ReadU32(curve) || !reader.ReadS32(fade.iFadeOffset))
        return false;
    fade.eFadeCurve = static_cast<SeCurveInterpolation>(curve);
    return true;
}

// Only bit 0 counts, so a byte of 2 reads as false. The flag keeps its old value when the read
// fails.
bool ReadFlag(CSeBodyReader& reader, bool& flag)
{
    uint8_t byte = 0;
    if (!reader.ReadU8(byte))
        return false;
    flag = (byte & kFlagBit) != 0;
    return true;
}

// The order of the reads is the record layout, and the chain stops at the first read that fails.
// Four fades of 12 bytes, seven 32-bit fields, one 16-bit field and six single bytes add up to the
// 84 of kRuleRecordSize; a field added here must change that constant too.
bool ReadRecord(CSeBodyReader& reader, SeSndMusicTransitionRule& rule)
{
    uint8_t enabled = 0;
    const bool read = reader.ReadU32(rule.srcID) && reader.ReadU32(rule.destID) && ReadFade(reader, rule.srcFade) &&
                      reader.ReadU32(rule.eSrcSyncType) && reader.ReadU32(rule.uSrcCueFilterHash) &&
                      ReadFlag(reader, rule.bSrcPlayPostExit) && ReadFade(reader, rule.destFade) &&
                      reader.ReadU32(rule.uDestCueFilterHash) && reader.ReadU32(rule.uDestJumpToID) &&
                      reader.ReadU16(rule.eDestEntryType) && ReadFlag(reader, rule.bDestPlayPreEntry) &&
                      ReadFlag(reader, rule.bDestMatchSourceCueName) && reader.ReadU8(enabled) &&
                      reader.ReadU32(rule.transSegmentID) && ReadFade(reader, rule.transFadeIn) &&
                      ReadFade(reader, rule.transFadeOut) && ReadFlag(reader, rule.bPlayPreEntry) &&
                      ReadFlag(reader, rule.bPlayPostExit);
    // Any nonzero byte enables the segment, unlike the flags above, which look at bit 0 alone.
    rule.bIsTransObjectEnabled = enabled != 0;
    return read;
}

// Walks from node upward, stopping at the owner; the node of the id, or null.
const CSeParameterNodeBase* FindAncestor(const CSeParameterNodeBase* node, const CSeParameterNodeBase* owner,
                                         SeUniqueID id)
{
    // The owner itself is not tested, so a rule naming the owner or a node above it finds nothing
    // here. With a null owner the walk goes on up to the root.
    for (; node && node != owner; node = node->Parent()) {
        if (node->ID() == id)
            return node;
    }
    return nullptr;
}

} // namespace

CSeMusicTransAware::~CSeMusicTransAware()
{
    FreeRules();
}

void CSeMusicTransAware::FreeRules()
{
    // The transition objects must go first: the table holds the pointers to them, and Term drops
    // it.
    for (SeMusicTransitionRule& rule : m_arTrRules)
        SeDelete(g_DefaultPoolId, rule.pTransObj);
    m_arTrRules.Term();
}

SERESULT CSeMusicTransAware::SetMusicTransNodeParams(CSeBodyReader& reader, bool partialLoadOnly)
{
    const SERESULT result = SetMusicNodeParams(reader, partialLoadOnly);
    if (result != SE_Success)
        return result;
    uint32_t count = 0;
    // The count comes from the data, so it is checked against the reader before it sizes an
    // allocation.
    if (!reader.ReadU32(count) || !reader.CanHold(count, kRuleRecordSize))
        return SE_Fail;
    // A node without rules is a valid load, but SetRules answers SE_Fail for a count of 0, so it
    // is not called.
    if (count == 0)
        return SE_Success;
    auto* rules = static_cast<SeSndMusicTransitionRule*>(SeMusicAllocArray(count, sizeof(SeSndMusicTransitionRule)));
    if (!rules)
        return SE_Fail;
    for (uint32_t i = 0; i < count; ++i)
        ReadRecord(reader, rules[i]);
    SetRules(count, rules);
    SE::MemoryMgr::Free(g_DefaultPoolId, rules);
    return result;
}

SERESULT CSeMusicTransAware::SetRules(uint32_t in_NumRules, const SeSndMusicTransitionRule* in_pRules)
{
    FreeRules();
    // Room for the whole table is reserved up front, before any transition object is allocated.
    if (in_NumRules == 0 || !m_arTrRules.Reserve(in_NumRules))
        return SE_Fail;
    for (uint32_t i = 0; i < in_NumRules; ++i) {
        const SeSndMusicTransitionRule& in = in_pRules[i];
        SeMusicTransitionRule rule = {};
        rule.srcID = in.srcID;
        rule.destID = in.destID;
        rule.srcRule.fadeParams = ConvertFade(in.srcFade);
        rule.srcRule.uCueFilterHash = in.uSrcCueFilterHash;
        // The mask keeps the low five bits, a value from 0 to 31; the entry type below keeps
        // three, from 0 to 7.
        rule.srcRule.eSyncType = static_cast<SeSyncType>(in.eSrcSyncType & kSyncTypeBits);
        rule.srcRule.bPlayPostExit = in.bSrcPlayPostExit;
        rule.destRule.fadeParams = ConvertFade(in.destFade);
        rule.destRule.uCueFilterHash = in.uDestCueFilterHash;
        rule.destRule.uJumpToID = in.uDestJumpToID;
        rule.destRule.eEntryType = static_cast<uint8_t>(in.eDestEntryType & kEntryTypeBits);
        rule.destRule.bPlayPreEntry = in.bDestPlayPreEntry;
        rule.destRule.bDestMatchSourceCueName = in.bDestMatchSourceCueName;
        // Without memory the rule simply has no transition segment.
        if (in.bIsTransObjectEnabled && (rule.pTransObj = SeNew<SeMusicTransitionObject>(g_DefaultPoolId))) {
            *rule.pTransObj = SeMusicTransitionObject{in.transSegmentID, ConvertFade(in.transFadeIn),
                                                      ConvertFade(in.transFadeOut), in.bPlayPreEntry, in.bPlayPostExit};
        }
        // The stored copy takes over the pointer to the transition object, which FreeRules later
        // deletes.
        m_arTrRules.AddLast(rule);
    }
    return SE_Success;
}

const SeMusicTransitionRule& CSeMusicTransAware::GetTransitionRule(SeUniqueID in_srcID, SeUniqueID in_destID) const
{
    if (m_arTrRules.IsEmpty())
        return DefaultRule();
    // With rule 0 any to any, rule 1 A to any and rule 2 any to B, a move from A to B gets rule 2,
    // A to C gets rule 1 and D to E gets rule 0.
    for (uint32_t i = m_arTrRules.Length(); i-- > 0;) {
        const SeMusicTransitionRule& rule = m_arTrRules[i];
        if ((rule.srcID == SE_MUSIC_ANY_NODE || rule.srcID == in_srcID) &&
            (rule.destID == SE_MUSIC_ANY_NODE || rule.destID == in_destID))
            return rule;
    }
    return m_arTrRules[0];
}

const SeMusicTransitionRule&
CSeMusicTransAware::GetTransitionRule(CSeParameterNodeBase* in_pOwnerNode, SeUniqueID in_srcID,
                                      CSeParameterNodeBase* in_pSrcParentNode, SeUniqueID in_destID,
                                      CSeParameterNodeBase* in_pDestParentNode, bool& out_bIsDestSequenceSpecific) const
{
    if (m_arTrRules.IsEmpty())
        return DefaultRule();
    // The order of the table outranks how close a match is: a later rule that matches through an
    // ancestor wins over an earlier one naming the exact id.
    for (uint32_t i = m_arTrRules.Length(); i-- > 0;) {
        const SeMusicTransitionRule& rule = m_arTrRules[i];
        const bool srcMatch = rule.srcID == SE_MUSIC_ANY_NODE || rule.srcID == in_srcID ||
                              FindAncestor(in_pSrcParentNode, in_pOwnerNode, rule.srcID);
        if (!srcMatch)
            continue;
        if (rule.destID == SE_MUSIC_ANY_NODE || rule.destID == in_destID) {
            out_bIsDestSequenceSpecific = false;
            return rule;
        }
        if (const CSeParameterNodeBase* dest = FindAncestor(in_pDestParentNode, in_pOwnerNode, rule.destID)) {
            // True when the rule matched a playlist container above the destination rather than
            // the destination itself. For a segment S inside playlist P, a rule to P gives true
            // and a rule to S gives false.
            out_bIsDestSequenceSpecific = dest->NodeCategory() == SeNodeCategory_MusicRanSeqCntr;
            return rule;
        }
    }
    return m_arTrRules[0];
}

// Expects a zeroed rule that owns nothing: the fade curves are left as they are, and pTransObj is
// cleared without being freed.
void CSeMusicTransAware::SetPanicValues(SeMusicTransitionRule& rule)
{
    rule.srcID = SE_MUSIC_ANY_NODE;
    rule.destID = SE_MUSIC_ANY_NODE;
    rule.srcRule.eSyncType = SyncTypeExitMarker;
    rule.srcRule.bPlayPostExit = true;
    rule.srcRule.fadeParams.transitionTime = 0;
    rule.srcRule.fadeParams.iFadeOffset = 0;
    rule.srcRule.uCueFilterHash = 0;
    rule.destRule.fadeParams.transitionTime = 0;
    rule.destRule.fadeParams.iFadeOffset = 0;
    rule.destRule.uCueFilterHash = 0;
    rule.destRule.uJumpToID = 0;
    rule.destRule.eEntryType = EntryAtEntryCue;
    rule.destRule.bPlayPreEntry = false;
    rule.destRule.bDestMatchSourceCueName = false;
    rule.pTransObj = nullptr;
}

const SeMusicTransitionRule& CSeMusicTransAware::GetPanicTransitionRule()
{
    // One shared object, filled again at each call, whereas DefaultRule builds its own only once.
    static SeMusicTransitionRule s_panicRule = {};
    SetPanicValues(s_panicRule);
    return s_panicRule;
}

const SeMusicTransitionRule& CSeMusicTransAware::DefaultRule()
{
    static const SeMusicTransitionRule s_defaultRule = [] {
        SeMusicTransitionRule rule = {};
        SetPanicValues(rule);
        return rule;
    }();
    return s_defaultRule;
}

void CSeMusicTransAware::GetSourceToTransitionLeg(const SeMusicTransitionRule& rule, SeMusicTransSrcRule& outSrc,
                                                  SeMusicTransDestRule& outDest)
{
    BU_ASSERT(rule.pTransObj, "a leg of a rule without transition segment");
    outSrc = rule.srcRule;
    // The source leaves by the rule's own terms, while the transition segment is entered at its
    // entry cue; starting from an empty rule keeps the real destination's cue filter and jump
    // target out of this leg.
    outDest = SeMusicTransDestRule{};
    outDest.fadeParams = rule.pTransObj->fadeInParams;
    outDest.eEntryType = EntryAtEntryCue;
    outDest.bPlayPreEntry = rule.pTransObj->bPlayPreEntry;
}

void CSeMusicTransAware::GetTransitionToDestLeg(const SeMusicTransitionRule& rule, SeMusicTransSrcRule& outSrc,
                                                SeMusicTransDestRule& outDest)
{
    BU_ASSERT(rule.pTransObj, "a leg of a rule without transition segment");
    // Here the transition segment is the source: it leaves at its exit cue with the fade-out of
    // the transition object, and the rule's own destination part applies unchanged.
    outSrc = SeMusicTransSrcRule{};
    outSrc.fadeParams = rule.pTransObj->fadeOutParams;
    outSrc.eSyncType = SyncTypeExitMarker;
    outSrc.bPlayPostExit = rule.pTransObj->bPlayPostExit;
    outDest = rule.destRule;
}

SERESULT CSeMusicTransAware::PrepareMusicalDependencies()
{
    SERESULT result = CSeMusicNode::PrepareMusicalDependencies();
    if (result != SE_Success)
        return result;
    for (uint32_t i = 0; i < m_arTrRules.Length(); ++i) {
        if (!m_arTrRules[i].pTransObj)
            continue;
        result = PrepareNodeData(m_arTrRules[i].pTransObj->segmentID);
        if (result == SE_Success)
            continue;
        // Undoes what succeeded, so that a failed call leaves nothing prepared. If rules 0 and 2
        // have segments and the one of rule 2 fails, the one of rule 0 is released, then the base
        // part.
        for (uint32_t done = 0; done < i; ++done) {
            if (m_arTrRules[done].pTransObj)
                UnPrepareNodeData(m_arTrRules[done].pTransObj->segmentID);
        }
        CSeMusicNode::UnPrepareMusicalDependencies();
        return result;
    }
    return SE_Success;
}

void CSeMusicTransAware::UnPrepareMusicalDependencies()
{
    for (const SeMusicTransitionRule& rule : m_arTrRules) {
        if (rule.pTransObj)
            UnPrepareNodeData(rule.pTransObj->segmentID);
    }
    CSeMusicNode::UnPrepareMusicalDependencies();
}
