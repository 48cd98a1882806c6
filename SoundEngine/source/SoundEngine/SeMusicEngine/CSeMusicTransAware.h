// Base of the music containers: their table of transition rules, how music
// moves from a source to a destination (sync point, fades, entry, an
// optional transition segment), looked up by ids or through the hierarchy.
#pragma once

#include <cstdint>

#include "SoundEngine/SeAudiolib/CSeArray.h"
#include "SoundEngine/SeMusicEngine/CSeMusicNode.h"

// A rule as the bank gives it; fade offsets still in ms.
struct SeSndMusicTransitionRule {
    SeUniqueID srcID;
    SeUniqueID destID;
    SeMusicFade srcFade;
    uint32_t eSrcSyncType;
    SeUniqueID uSrcCueFilterHash;
    bool bSrcPlayPostExit;
    SeMusicFade destFade;
    SeUniqueID uDestCueFilterHash;
    SeUniqueID uDestJumpToID;
    uint16_t eDestEntryType;
    bool bDestPlayPreEntry;
    bool bDestMatchSourceCueName;
    bool bIsTransObjectEnabled;
    SeUniqueID transSegmentID;
    SeMusicFade transFadeIn;
    SeMusicFade transFadeOut;
    bool bPlayPreEntry;
    bool bPlayPostExit;
};

class CSeMusicTransAware : public CSeMusicNode {
public:
    static constexpr uint32_t kRuleRecordSize = 84;
    static constexpr uint32_t kRulesGrowBy = 1;

    explicit CSeMusicTransAware(SeUniqueID id) : CSeMusicNode(id) {}
    ~CSeMusicTransAware() override;

    // The music node part, then the rule table. A table that cannot be
    // built leaves the node without rules; the load still succeeds.
    SERESULT SetMusicTransNodeParams(CSeBodyReader& reader, bool partialLoadOnly);
    // Replaces the table; SE_Fail for no rule or without memory (table empty).
    SERESULT SetRules(uint32_t in_NumRules, const SeSndMusicTransitionRule* in_pRules);

    // The latest matching rule, else rule 0; the default rule for an empty table.
    const SeMusicTransitionRule& GetTransitionRule(SeUniqueID in_srcID, SeUniqueID in_destID) const;
    // Sources and destinations also match through their ancestors below the owner.
    const SeMusicTransitionRule& GetTransitionRule(CSeParameterNodeBase* in_pOwnerNode, SeUniqueID in_srcID,
                                                   CSeParameterNodeBase* in_pSrcParentNode, SeUniqueID in_destID,
                                                   CSeParameterNodeBase* in_pDestParentNode,
                                                   bool& out_bIsDestSequenceSpecific) const;
    // Exit cue with post-exit, entry cue, no fade, no transition segment.
    static const SeMusicTransitionRule& GetPanicTransitionRule();
    // The two legs of a rule with a transition segment.
    static void GetSourceToTransitionLeg(const SeMusicTransitionRule& rule, SeMusicTransSrcRule& outSrc,
                                         SeMusicTransDestRule& outDest);
    static void GetTransitionToDestLeg(const SeMusicTransitionRule& rule, SeMusicTransSrcRule& outSrc,
                                       SeMusicTransDestRule& outDest);

    SERESULT PrepareMusicalDependencies() override;
    void UnPrepareMusicalDependencies() override;

    uint32_t NumRules() const { return m_arTrRules.Length(); }
    const SeMusicTransitionRule& Rule(uint32_t index) const { return m_arTrRules[index]; }

private:
    void FreeRules();
    // What an empty table answers.
    static const SeMusicTransitionRule& DefaultRule();
    static void SetPanicValues(SeMusicTransitionRule& rule);

    CSeArray<SeMusicTransitionRule, kRulesGrowBy> m_arTrRules;
};
