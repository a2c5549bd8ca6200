#pragma once
// The progress of long statements, reported to the handler installed on the running thread.
#include <cstdint>

struct sqlite3;

namespace sqlengine {

// Reports done of total for the running statement (nothing when total is 0).
void reportProgress(std::uint64_t done, std::uint64_t total);

// Passes the beat to the calling thread's beat handler, if any.
void beat();
// Makes the connection beat while it works (a progress handler of the library).
void beatWhileWorking(sqlite3* db);

// While alive, reports count as stage index of stageCount of the statement, so a statement
// made of several passes reports one rising value.
class ProgressStage {
public:
    ProgressStage(int index, int stageCount);
    ~ProgressStage();
    ProgressStage(const ProgressStage&) = delete;
    ProgressStage& operator=(const ProgressStage&) = delete;

private:
    int previousIndex_;
    int previousCount_;
};

}  // namespace sqlengine
