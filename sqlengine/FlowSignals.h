#pragma once
// What the statement runner throws to itself to leave loops, procedures, TRY blocks and the
// batch; none of it leaves the session.
#include "sqlengine/Engine.h"
#include "sqlengine/Errors.h"

#include <cstdint>
#include <string>

namespace sqlengine {

struct BatchEnded {};
struct BatchCancelled {};
struct BreakSignal {};
struct ContinueSignal {};
struct ReturnSignal {
    std::int64_t status = 0;
};

// An error raised inside BEGIN TRY, on its way to the CATCH block.
struct CaughtError {
    SqlError error;
    int line = 1;
    std::string procedure;
};

// An error a statement raises by its own decision (RAISERROR, THROW), ending what it says
// rather than what its number would end.
class UserError : public SqlError {
public:
    UserError(int number, const std::string& text, int severity, int state, Abort abort)
        : SqlError(number, text, severity, state),
          abort_(abort)
    {
    }
    Abort abort() const { return abort_; }

private:
    Abort abort_;
};

}  // namespace sqlengine
