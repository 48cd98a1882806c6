/*
 * Defines the tasks' shared pool and the count of live ones.
 */
#include "Engine/Audio2/ADSndFileTask.h"

BUPool<ADSndFileTask, 16> ADSndFileTask::sPool;
std::atomic<int32_t> ADSndFileTask::siTasksCount{0};
