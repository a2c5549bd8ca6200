// Control of flow: WHILE with BREAK and CONTINUE, RETURN, BEGIN TRY ... BEGIN CATCH, RAISERROR,
// THROW and WAITFOR DELAY.
#include "sqlengine/Errors.h"
#include "sqlengine/Lexer.h"
#include "sqlengine/RaiseError.h"
#include "sqlengine/SessionImpl.h"

#include <chrono>
#include <thread>

namespace sqlengine {

namespace {

// Restores a value when leaving a scope.
template <typename T> class Restore {
public:
    // Copies slot on construction and writes the copy back in the destructor, so the value comes
    // back even when the scope is left by an exception. Copying is deleted so that one saved value
    // is restored only once.
    explicit Restore(T& slot) : slot_(slot), saved_(slot) {}
    ~Restore() { slot_ = std::move(saved_); }
    Restore(const Restore&) = delete;
    Restore& operator=(const Restore&) = delete;

private:
    T& slot_;
    T saved_;
};

// Gives an int64 as it is and truncates a double toward zero, so 2.9 gives 2. NULL, text and any
// other kind give fallback.
std::int64_t integerOf(const Value& v, std::int64_t fallback)
{
    if (auto* i = std::get_if<std::int64_t>(&v))
        return *i;
    if (auto* d = std::get_if<double>(&v))
        return static_cast<std::int64_t>(*d);
    return fallback;
}

}  // namespace

// The statements that steer the others; true when s was one of them.
bool SessionImpl::runsControl(const Statement& s)
{
    // BREAK, CONTINUE and RETURN unwind as C++ exceptions to whatever runs the enclosing loop or
    // body. While and TryCatch run here and return true. Any other kind returns false so the
    // caller runs it.
    switch (s.kind) {
    case StatementKind::While:
        runWhile(s);
        return true;
    case StatementKind::Break:
        throw BreakSignal {};
    case StatementKind::Continue:
        throw ContinueSignal {};
    case StatementKind::Return: {
        std::int64_t status = 0;
        if (s.where) {
            // A RETURN value is refused when nestLevel_ is 0. The error goes through failStatement
            // and true is returned, so nothing unwinds.
            if (nestLevel_ == 0)
                return (failStatement(sqlError(Err::ReturnValueNotAllowed), s), true);
            Translator t(*this);
            try {
                // A result that is neither integer nor double becomes status 0, and RETURN 2.7
                // gives 2. An error while evaluating fails the statement instead of returning.
                status = integerOf(evaluate(t.scalar(*s.where)), 0);
            } catch (const SqlError& e) {
                return (failStatement(e, s), true);
            }
        }
        throw ReturnSignal {status};
    }
    case StatementKind::TryCatch:
        runTryCatch(s);
        return true;
    default:
        return false;
    }
}

void SessionImpl::runWhile(const Statement& s)
{
    while (true) {
        // Checking for a cancel on every pass lets an endless loop be stopped.
        pollCancel();
        bool holds = false;
        try {
            pinned_.clear();
            // A condition that raises an error ends the loop through failStatement. One that
            // evaluates clears lastError_ before deciding whether to go on.
            holds = conditionHolds(s);
        } catch (const SqlError& e) {
            return failStatement(e, s);
        }
        lastError_ = 0;
        if (!holds)
            return;
        try {
            // Only body[0] runs. BREAK ends the loop, CONTINUE goes to the next test, and RETURN
            // and errors pass out of the loop.
            runStatement(*s.body[0]);
        } catch (const BreakSignal&) {
            return;
        } catch (const ContinueSignal&) {
        }
    }
}

void SessionImpl::runTryCatch(const Statement& s)
{
    std::optional<CaughtError> caught;
    {
        // tryDepth_ is raised only while the TRY body runs. Restore lowers it before the CATCH
        // body runs, even when something other than CaughtError leaves the block.
        Restore<int> depth(tryDepth_);
        ++tryDepth_;
        try {
            runStatement(*s.body[0]);
        } catch (const CaughtError& e) {
            caught = e;
        }
    }
    if (!caught)
        return;
    // The error stays on caught_ while the CATCH body runs, so a THROW with no arguments can raise
    // it again. Pop removes it however the CATCH body ends.
    caught_.push_back(*caught);
    struct Pop {
        std::vector<CaughtError>& stack;
        ~Pop() { stack.pop_back(); }
    } pop {caught_};
    runStatement(*s.body[1]);
}

// RAISERROR: severity 10 or less is a message; above, an error that ends only the statement.
void SessionImpl::runRaiserror(const Statement& s)
{
    Translator t(*this);
    std::vector<Value> values;
    for (const ExprPtr& e : s.exprs)
        values.push_back(evaluate(t.scalar(*e)));
    // values[0] is the message, [1] the severity, [2] the state, and the rest are formatting
    // arguments. A message number instead of text is refused.
    if (!std::holds_alternative<std::string>(values[0]))
        throw sqlError(Err::Unsupported, {"RAISERROR with a message number"});
    // A severity or state that is not a number falls back to 16 and 1.
    auto severity = static_cast<int>(integerOf(values[1], 16));
    auto state = static_cast<int>(integerOf(values[2], 1));
    std::vector<Value> args(values.begin() + 3, values.end());
    std::string text = formatRaiserror(std::get<std::string>(values[0]), args);
    // Above 10 the text is thrown as user error 50000 that aborts the statement. At 10 or below it
    // is sent as a message and execution goes on.
    if (severity > 10)
        throw UserError(50000, text, severity, state, Abort::Statement);
    ServerMessage m;
    m.number = 50000;
    m.severity = severity;
    m.state = state;
    m.line = lineOf(s);
    m.text = text;
    m.procedure = procedure_;
    m.server = "(local)";
    out_->message(m);
    // With s.replace set, pendingError_ becomes 50000 once the message is sent.
    if (s.replace)
        pendingError_ = 50000;
}

// THROW ends the batch (unless a TRY catches it); without arguments it raises the error being
// handled again.
void SessionImpl::runThrow(const Statement& s)
{
    // With no arguments, the innermost caught error is thrown again with its number, text,
    // severity and state, now aborting the batch.
    if (s.exprs.empty()) {
        if (caught_.empty())
            throw sqlError(Err::Unsupported, {"THROW without arguments outside a CATCH block"});
        const SqlError& e = caught_.back().error;
        throw UserError(e.number(), e.what(), e.severity(), e.state(), Abort::Batch);
    }
    Translator t(*this);
    std::int64_t number = integerOf(evaluate(t.scalar(*s.exprs[0])), 0);
    std::string text = valueText(evaluate(t.scalar(*s.exprs[1])));
    std::int64_t state = integerOf(evaluate(t.scalar(*s.exprs[2])), 1);
    // Numbers below 50000 are refused. The severity is always 16.
    if (number < 50000)
        throw sqlError(Err::Unsupported, {"THROW with an error number below 50000"});
    throw UserError(static_cast<int>(number), text, 16, static_cast<int>(state), Abort::Batch);
}

void SessionImpl::runWaitFor(const Statement& s)
{
    Translator t(*this);
    // The delay is cast to datetime and only its time of day counts. '00:01:30.500' gives
    // ((0*60+1)*60+30)*1000+500 = 90500 ms.
    Value v = convertValue(evaluate(t.scalar(*s.where)), makeType(TypeClass::DateTime, "datetime"),
                           Conversion::Cast, link_.dateOrder());
    const std::string& text = std::get<std::string>(v);  // 1900-01-01 hh:mm:ss.mmm
    int fields[7] = {};
    if (!parseDateText(text, DateOrder::Ymd, fields))
        throw sqlError(Err::DateConversion);
    auto millis = std::chrono::milliseconds(((fields[3] * 60LL + fields[4]) * 60 + fields[5]) * 1000
                                            + fields[6]);
    auto until = std::chrono::steady_clock::now() + millis;
    // Sleeps on the steady clock in steps of at most 50 ms and checks for a cancel before each, so
    // a cancel ends the wait within about 50 ms.
    while (std::chrono::steady_clock::now() < until) {
        pollCancel();
        std::this_thread::sleep_for(std::min<std::chrono::steady_clock::duration>(
            std::chrono::milliseconds(50), until - std::chrono::steady_clock::now()));
    }
}

}  // namespace sqlengine
