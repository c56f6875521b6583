#pragma once
// Marks the threads of the pipeline (forward, reader, writer, process). Stop and pause reached
// on a marked thread would wait for that very thread, so they refuse instead.

// Non-zero on a thread whose body holds a CPipelineThreadMark.
int IsPipelineThread();

// Held by a pipeline thread body for its whole run.
class CPipelineThreadMark {
public:
    CPipelineThreadMark();
    ~CPipelineThreadMark();
    CPipelineThreadMark(const CPipelineThreadMark&) = delete;
    CPipelineThreadMark& operator=(const CPipelineThreadMark&) = delete;

private:
    int mWasMarked;
};
