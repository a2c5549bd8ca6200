#pragma once
// A beat now and then while statements run on this thread, whether or not they report
// progress: a window shown around the work keeps itself alive with it.
#include <functional>

namespace dataaccess {

class WorkBeat {
public:
    // beat must not throw or run statements.
    explicit WorkBeat(std::function<void()> beat);
    ~WorkBeat();
    WorkBeat(const WorkBeat&) = delete;
    WorkBeat& operator=(const WorkBeat&) = delete;

private:
    std::function<void()> previous_;
};

}  // namespace dataaccess
