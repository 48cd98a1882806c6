/*
 * Keeps playing instances sorted by how much they deserve to survive and cuts those beyond the
 * cap. Add, Remove and Update find an instance by binary search on its stored priority and id, so
 * the list must stay sorted by those stored values at all times. UpdateFlags then walks from the
 * front, counts the instances that take a place and virtualises or kicks the rest.
 */
#include "SoundEngine/SeAudiolib/CSeLimiter.h"

#include <algorithm>

#include "SoundEngine/SeAudiolib/CSePBI.h"
#include "SoundEngine/SeAudiolib/CSeParameterNode.h"
#include "SoundEngine/SeAudiolib/SePBIParams.h"
#include "SoundEngine/SeAudiolib/CSeURenderer.h"

SePriorityStruct CSeLimiter::KeyOf(const CSePBI* pbi)
{
    return pbi->m_PriorityInfoCurrent.currentPriority;
}

// With equal priorities and ids 7 and 9, kill newest puts 7 in front, so 9 is cut first. Two keys
// of which neither goes before the other are the same instance to Search.
bool CSeLimiter::Before(const SePriorityStruct& a, const SePriorityStruct& b) const
{
    if (a.priority != b.priority)
        return a.priority > b.priority;
    // Kill newest keeps the oldest in front; kill oldest the newest.
    return m_bDoesKillNewest ? a.PBIID < b.PBIID : a.PBIID > b.PBIID;
}

uint32_t CSeLimiter::Search(const SePriorityStruct& key, uint32_t count, bool& found) const
{
    // Signed bounds: an empty list ends at once with position 0.
    int64_t top = 0;
    // For priorities 80, 50, 20 and a key of 60, the middle entry 50 moves bottom to 0, then 80
    // moves top to 1, and 1 is the insertion position.
    int64_t bottom = static_cast<int64_t>(count) - 1;
    found = false;
    while (top <= bottom) {
        const int64_t middle = top + (bottom - top) / 2;
        const SePriorityStruct other = KeyOf(m_sortedPBIList[static_cast<uint32_t>(middle)]);
        if (Before(key, other)) {
            bottom = middle - 1;
        } else if (Before(other, key)) {
            top = middle + 1;
        } else {
            found = true;
            return static_cast<uint32_t>(middle);
        }
    }
    return static_cast<uint32_t>(top);
}

SERESULT CSeLimiter::Add(CSePBI* pbi, SEVoiceLimiterType type)
{
    bool found = false;
    const uint32_t position = Search(KeyOf(pbi), Length(), found);
    // Noted before the insertion, so that only the first entry registers the limiter and a failed
    // insertion registers nothing.
    const bool wasEmpty = m_sortedPBIList.IsEmpty();
    if (!m_sortedPBIList.Insert(position, pbi))
        return SE_Fail;
    if (!wasEmpty)
        return SE_Success;
    if (type == SEVoiceLimiter_AM)
        CSeURenderer::AddAMLimiter(this);
    else if (type == SEVoiceLimiter_Bus)
        CSeURenderer::AddBusLimiter(this);
    return SE_Success;
}

void CSeLimiter::Remove(CSePBI* pbi, SEVoiceLimiterType type)
{
    bool found = false;
    const uint32_t index = Search(KeyOf(pbi), Length(), found);
    if (found)
        m_sortedPBIList.Erase(index);
    if (!m_sortedPBIList.IsEmpty())
        return;
    if (type == SEVoiceLimiter_AM)
        CSeURenderer::RemoveAMLimiter(this);
    else if (type == SEVoiceLimiter_Bus)
        CSeURenderer::RemoveBusLimiter(this);
}

// Shifts the entries in between by one without allocating: in A B C D, moving 0 to 2 gives B C A D
// and moving 2 to 0 gives C A B D. Equal positions change nothing.
void CSeLimiter::Move(uint32_t from, uint32_t to)
{
    CSePBI** items = m_sortedPBIList.Data();
    if (from < to)
        std::rotate(items + from, items + from + 1, items + to + 1);
    else
        std::rotate(items + to, items + from, items + from + 1);
}

// Must run while the instance still stores its old priority, because that is the key it is found
// by.
void CSeLimiter::Update(float newPriority, CSePBI* pbi)
{
    bool found = false;
    const uint32_t index = Search(KeyOf(pbi), Length(), found);
    if (!found)
        return;
    const SePriorityStruct key{newPriority, pbi->m_PriorityInfoCurrent.currentPriority.PBIID};
    const uint32_t last = Length() - 1;
    const auto keyAt = [this](uint32_t i) { return KeyOf(m_sortedPBIList[i]); };
    const bool beforePrevious = index > 0 && Before(key, keyAt(index - 1));
    const bool afterNext = index < last && Before(keyAt(index + 1), key);
    if (!beforePrevious && !afterNext)
        return;
    // A move by one place is settled by comparing neighbours, without a second search.
    if (beforePrevious && (index == 1 || !Before(key, keyAt(index - 2)))) {
        Move(index, index - 1);
        return;
    }
    if (afterNext && (index + 1 == last || !Before(keyAt(index + 2), key))) {
        Move(index, index + 1);
        return;
    }
    // The search still counts the instance at its old place, so a target behind it is one too
    // high. In 90, 70, 50, 30, changing 90 to 40 finds 3, which becomes 2 and gives 70, 50, 40,
    // 30.
    uint32_t target = Search(key, Length(), found);
    if (target > index)
        --target;
    Move(index, target);
}

void CSeLimiter::SwapOrdering()
{
    // The flag flips first because Before reads it during the sort. Only runs of equal priority
    // change: ids 1, 2, 3 become 3, 2, 1.
    m_bDoesKillNewest = !m_bDoesKillNewest;
    // Entries 0..i-1 are the re-sorted list; entry i joins it at its place.
    for (uint32_t i = 1; i < Length(); ++i) {
        bool found = false;
        const uint32_t position = Search(KeyOf(m_sortedPBIList[i]), i, found);
        Move(i, position);
    }
}

void CSeLimiter::UpdateFlags()
{
    // A maximum of 0 means no cap.
    if (m_u16LimiterMax == 0 || Length() <= m_u16LimiterMax)
        return;
    uint32_t index = 0;
    uint32_t accepted = 0;
    // With a maximum of 2 and the order sounding, virtual by itself, sounding, sounding, the count
    // is full after the third entry and only the fourth is cut. If the count never fills, index
    // reaches the end and nothing is cut.
    for (; index < Length() && accepted < m_u16LimiterMax; ++index) {
        const CSePBI* pbi = m_sortedPBIList[index];
        // Voices that went virtual by themselves take no place.
        const bool sounding = !pbi->m_bIsVirtual || pbi->m_bWasForcedToVirtualize;
        if (sounding && !pbi->m_bWasKicked && !pbi->m_bIsForcedToVirtualize)
            ++accepted;
    }
    const KickFrom reason = this == &CSeURenderer::m_GlobalLimiter ? KickFrom_OverGlobalLimit : KickFrom_OverNodeLimit;
    for (; index < Length(); ++index) {
        CSePBI* pbi = m_sortedPBIList[index];
        // An instance already kicked is not kicked or virtualised again on later frames.
        if (pbi->m_bWasKicked)
            continue;
        if (m_bAllowUseVirtualBehavior)
            pbi->ForceVirtualize(reason);
        else
            pbi->Kick(reason);
    }
}
