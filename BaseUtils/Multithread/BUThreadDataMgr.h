// The thread-data manager: access to the calling thread's record slot.
#pragma once

#include "BaseUtils/Multithread/3ds/BUThreadDataMgrImp.h"

class BUThreadDataMgr : public BUThreadDataMgrImp {};
