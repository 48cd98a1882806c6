/*
 * Keeps one entry per playing id, from which GetCurrPosition turns the last reported frame, rate
 * and time into milliseconds. AddSource makes a placeholder that UpdatePositionInfo and SetRate
 * refresh. The source that makes an entry owns it through its cookie; once that entry is gone, the
 * next source to report makes its own. The writing methods look up first and lock only for the
 * change, which relies on one thread doing all the adding and removing.
 */
#include "SoundEngine/SeAudiolib/CSePositionRepository.h"

#include <algorithm>

#include "BaseUtils/Multithread/BUScopedLock.h"
#include "SoundEngine/SeAudiolib/SeMath.h"
#include "SoundEngine/SeAudiolib/SoundEngine.h"
#include "nn/os.h"

namespace {

// What a new entry holds until its source reports: no position, no end.
constexpr uint32_t kUnknownPosition = UINT32_MAX;
// Not 0, because GetCurrPosition divides by the sample rate and answers SE_Fail for 0.
constexpr uint32_t kUnknownRate = 1;
constexpr double kMsPerSecond = 1000.0;

} // namespace

SERESULT CSePositionRepository::Init()
{
    return m_mapPosInfo.Reserve(kInitialEntries) ? SE_Success : SE_InsufficientMemory;
}

void CSePositionRepository::Term()
{
    BUScopedLock<CSeLock> guard(m_lock);
    m_mapPosInfo.Term();
}

int64_t CSePositionRepository::CurrentTick()
{
    return nn::os::Tick::GetSystemCurrent().GetValue();
}

int32_t CSePositionRepository::Find(SePlayingID playingID) const
{
    for (uint32_t i = 0; i < m_mapPosInfo.Length(); ++i) {
        if (m_mapPosInfo[i].key == playingID)
            return static_cast<int32_t>(i);
    }
    return -1;
}

void CSePositionRepository::Append(const Entry& entry)
{
    BUScopedLock<CSeLock> guard(m_lock);
    m_mapPosInfo.AddLast(entry);
}

void CSePositionRepository::AddSource(SePlayingID playingID, void* cookie)
{
    if (Find(playingID) < 0)
        Append({playingID, {{kUnknownPosition, 1.0f, kUnknownPosition, kUnknownRate}, 0, cookie}});
}

void CSePositionRepository::RemoveSource(SePlayingID playingID, void* cookie)
{
    const int32_t index = Find(playingID);
    // A second source of the same id leaves here, so its end does not take away the owner's entry.
    if (index < 0 || m_mapPosInfo[static_cast<uint32_t>(index)].item.cookie != cookie)
        return;
    BUScopedLock<CSeLock> guard(m_lock);
    m_mapPosInfo.EraseSwap(static_cast<uint32_t>(index));
}

void CSePositionRepository::RemovePlayingID(SePlayingID playingID)
{
    const int32_t index = Find(playingID);
    if (index < 0)
        return;
    BUScopedLock<CSeLock> guard(m_lock);
    m_mapPosInfo.EraseSwap(static_cast<uint32_t>(index));
}

void CSePositionRepository::UpdatePositionInfo(SePlayingID playingID, const SeBufferPosInformation* info, void* cookie)
{
    const int32_t index = Find(playingID);
    // The shared stamp is refreshed per frame only while entries exist and may be old for the
    // first one, so a new entry reads the clock itself.
    if (index < 0) {
        // Made whole under one lock: a reader never sees it before its position.
        m_i64LastTimeUpdated = CurrentTick();
        Append({playingID, {*info, m_i64LastTimeUpdated, cookie}});
        return;
    }
    Entry& entry = m_mapPosInfo[static_cast<uint32_t>(index)];
    if (entry.item.cookie != cookie)
        return;
    BUScopedLock<CSeLock> guard(m_lock);
    entry.item.bufferPosInfo = *info;
    entry.item.timeUpdated = m_i64LastTimeUpdated;
}

void CSePositionRepository::SetRate(SePlayingID playingID, float rate)
{
    const int32_t index = Find(playingID);
    if (index < 0)
        return;
    BUScopedLock<CSeLock> guard(m_lock);
    SePositionInfo& item = m_mapPosInfo[static_cast<uint32_t>(index)].item;
    // Restarts the elapsed time at the change; otherwise GetCurrPosition would scale time already
    // passed by the new rate.
    item.timeUpdated = m_i64LastTimeUpdated;
    item.bufferPosInfo.fLastRate = rate;
}

SERESULT CSePositionRepository::GetCurrPosition(SePlayingID playingID, SeTimeMs* position, bool extrapolate)
{
    BUScopedLock<CSeLock> guard(m_lock);
    const int32_t index = Find(playingID);
    const SePositionInfo* item = index >= 0 ? &m_mapPosInfo[static_cast<uint32_t>(index)].item : nullptr;
    if (!item || item->bufferPosInfo.uSampleRate == 0) {
        *position = 0;
        return SE_Fail;
    }
    // Long media pass 2^32 in sample frames x 1000: 64-bit products, the
    // results held to the millisecond range.
    const SeBufferPosInformation& info = item->bufferPosInfo;
    const uint64_t end = uint64_t{info.uFileEnd} * SE_MS_PER_SECOND / info.uSampleRate;
    double pos = static_cast<double>(info.uStartPos) * kMsPerSecond / info.uSampleRate;
    if (extrapolate) {
        // The ratio is ticks per millisecond. From frame 48000 at 48000 Hz, with rate 1.0 and 250
        // ms elapsed, pos goes from 1000 to 1250; at rate 0 it stays at 1000.
        const double elapsedMs = static_cast<double>(CurrentTick() - item->timeUpdated) / SE::g_fFreqRatio;
        pos += static_cast<double>(info.fLastRate) * elapsedMs;
    }
    // Media of 96000 frames at 48000 Hz has its end at 2000, so a pos of 2100 comes back as 2000.
    const uint64_t clamped = std::min<uint64_t>(SeMath::SaturateToU32(pos), end);
    *position = static_cast<SeTimeMs>(std::min<uint64_t>(clamped, INT32_MAX));
    return SE_Success;
}
