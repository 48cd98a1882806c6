/*
 * Defines the pointer that StreamMgr::Create sets and the manager's Destroy clears.
 */
#include "StreamManager/ISeStreamMgr.h"

SE::ISeStreamMgr* SE::ISeStreamMgr::m_pStreamMgr = nullptr;
