/*
 * Keeps the latest segment info per playing ID, stamped with the time it was stored. One lock
 * guards the map in each method, and updates reach only IDs for which CreateEntry has run.
 */
#include "SoundEngine/SeMusicEngine/CSeSegmentInfoRepository.h"

#include "BaseUtils/Multithread/BUScopedLock.h"
#include "nn/os.h"

namespace {

int64_t SegmentInfoNow()
{
    // Raw system ticks, not milliseconds; readers must convert before comparing with engine times.
    return nn::os::Tick::GetSystemCurrent().GetValue();
}

} // namespace

SERESULT CSeSegmentInfoRepository::CreateEntry(SePlayingID id)
{
    BUScopedLock<CSeLock> guard(m_lock);
    const SeSegmentInfoRecord fresh{{}, SegmentInfoNow()};
    return m_mapSegmentInfo.Set(id, fresh) ? SE_Success : SE_Fail;
}

void CSeSegmentInfoRepository::RemoveEntry(SePlayingID id)
{
    BUScopedLock<CSeLock> guard(m_lock);
    m_mapSegmentInfo.Unset(id);
}

void CSeSegmentInfoRepository::UpdateSegmentInfo(SePlayingID id, const SeSegmentInfo& info)
{
    BUScopedLock<CSeLock> guard(m_lock);
    // An update arriving after RemoveEntry is dropped rather than bringing the entry back.
    if (SeSegmentInfoRecord* record = m_mapSegmentInfo.Exists(id)) {
        record->segmentInfo = info;
        record->timeUpdated = SegmentInfoNow();
    }
}

bool CSeSegmentInfoRepository::GetSegmentInfo(SePlayingID id, SeSegmentInfoRecord& out)
{
    BUScopedLock<CSeLock> guard(m_lock);
    const SeSegmentInfoRecord* record = m_mapSegmentInfo.Exists(id);
    // Copied under the lock, so the caller never holds a pointer into the map.
    if (record)
        out = *record;
    return record != nullptr;
}

void CSeSegmentInfoRepository::Term()
{
    BUScopedLock<CSeLock> guard(m_lock);
    m_mapSegmentInfo.Term();
}
