#include "sqlengine/Progress.h"

#include "sqlengine/Engine.h"

#include <sqlite3.h>

#include <algorithm>
#include <utility>

namespace sqlengine {
namespace {

// Virtual machine steps between two beats: a small fraction of a millisecond.
constexpr int kStepsPerBeat = 4000;

thread_local ProgressHandler handler;
thread_local BeatHandler beatHandler;

int beatFromLibrary(void*)
{
    beat();
    return 0;  // anything else would interrupt the statement
}
thread_local int stageIndex = 0;
thread_local int stageCount = 1;

}  // namespace

ProgressHandler setProgressHandler(ProgressHandler next)
{
    return std::exchange(handler, std::move(next));
}

BeatHandler setBeatHandler(BeatHandler next)
{
    return std::exchange(beatHandler, std::move(next));
}

void beat()
{
    if (!beatHandler)
        return;
    // Called from inside the library's C frames: nothing may unwind through them.
    try {
        beatHandler();
    } catch (...) {
    }
}

void beatWhileWorking(sqlite3* db)
{
    sqlite3_progress_handler(db, kStepsPerBeat, &beatFromLibrary, nullptr);
}

void reportProgress(std::uint64_t done, std::uint64_t total)
{
    beat();
    if (!handler || total == 0)
        return;
    // Stages measure in units of their own, so each is scaled to an equal share.
    constexpr std::uint64_t kStageScale = 1'000'000;
    const double part = static_cast<double>(std::min(done, total)) / static_cast<double>(total);
    const auto index = static_cast<std::uint64_t>(stageIndex);
    handler(index * kStageScale + static_cast<std::uint64_t>(part * kStageScale),
            static_cast<std::uint64_t>(stageCount) * kStageScale);
}

ProgressStage::ProgressStage(int index, int count)
    : previousIndex_(stageIndex),
      previousCount_(stageCount)
{
    stageIndex = index;
    stageCount = count > 0 ? count : 1;
}

ProgressStage::~ProgressStage()
{
    stageIndex = previousIndex_;
    stageCount = previousCount_;
}

}  // namespace sqlengine
