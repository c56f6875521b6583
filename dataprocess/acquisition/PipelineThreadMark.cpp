/*
 * Keeps a per-thread flag that a scoped mark sets to 1 and restores when destroyed, so marks nest.
 */
#include "dataprocess/acquisition/pipeline_thread_mark_internal.h"

namespace {
thread_local int tPipelineThread = 0;
}

int IsPipelineThread() { return tPipelineThread; }

CPipelineThreadMark::CPipelineThreadMark() : mWasMarked(tPipelineThread) { tPipelineThread = 1; }

CPipelineThreadMark::~CPipelineThreadMark() { tPipelineThread = mWasMarked; }
