#include "sqlengine/Progress.h"

#include "sqlengine/Engine.h"

#include <algorithm>
#include <utility>

namespace sqlengine {
namespace {

thread_local ProgressHandler handler;
thread_local int stageIndex = 0;
thread_local int stageCount = 1;

}  // namespace

ProgressHandler setProgressHandler(ProgressHandler next)
{
    return std::exchange(handler, std::move(next));
}

void reportProgress(std::uint64_t done, std::uint64_t total)
{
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
