/*
 * Serves the sp_cursor procedures over RPC with snapshot cursors. call dispatches by procedure
 * name, and every path ends through endCall with a return status, output parameters and DONEPROC;
 * a SqlError that escapes ends the call with an error message and a failed end instead. Opening
 * runs the statement through the backend session into a SnapshotSink, which keeps only the first
 * result set within the bytes left under the connection's limit. The captured rows are then stored
 * as a Cursor under a fresh handle. Prepared statements are kept as text plus declarations and
 * opened later by handle, while bytes_ grows when a cursor opens and shrinks when it closes.
 */
#include "tdsserver/Cursors.h"

#include <algorithm>
#include <cstdio>
#include <limits>
#include <optional>

namespace tds {

namespace {

constexpr std::size_t kMaxCursors = 256;            // open at once on one connection
constexpr std::size_t kMaxCursorBytes = 64u << 20;  // rows all of them hold
constexpr std::size_t kMaxPrepared = 4096;
// Index for a parameter that was not sent; Outputs entries under it are erased before the call
// ends.
constexpr std::size_t kNone = std::numeric_limits<std::size_t>::max();
// The sp_cursoroption code that names a cursor; optionCall changes nothing for any other code.
constexpr std::int32_t kOptionCursorName = 2;

const char* const kOutOfMemory
    = "There is insufficient system memory in resource pool 'default' to run this query.";

using sqlengine::SqlError;
using sqlengine::Value;

// The parameter called `name`, else the one at `position` of the procedure's list.
std::size_t slot(const RpcCall& call, std::size_t position, const char* name)
{
    // A parameter passed by name wins over position, even when another parameter sits at the
    // expected index.
    for (std::size_t i = 0; i < call.parameters.size(); ++i) {
        if (procedureKey(call.parameters[i].name) == name)
            return i;
    }
    return position < call.parameters.size() ? position : kNone;
}

[[noreturn]] void invalidParameter(const RpcCall& call, const char* name)
{
    // name + 1 drops the leading '@', so "@stmt" is reported as parameter 'stmt'.
    throw SqlError(16902, procedureKey(call.procedure) + ": The value of parameter '" + (name + 1)
                              + "' is invalid.");
}

const Value* valueAt(const RpcCall& call, std::size_t position, const char* name)
{
    const std::size_t at = slot(call, position, name);
    // A missing parameter and a NULL one are treated alike.
    if (at == kNone || sqlengine::isNull(call.parameters[at].value))
        return nullptr;
    return &call.parameters[at].value;
}

std::optional<std::int64_t> integerAt(const RpcCall& call, std::size_t position, const char* name)
{
    const Value* v = valueAt(call, position, name);
    if (!v)
        return std::nullopt;
    if (const auto* i = std::get_if<std::int64_t>(v))
        return *i;
    // A floating value is truncated toward zero, so 2.9 gives 2; any other type is an invalid
    // parameter.
    if (const auto* d = std::get_if<double>(v))
        return std::int64_t(*d);
    invalidParameter(call, name);
}

std::int32_t requiredInteger(const RpcCall& call, std::size_t position, const char* name)
{
    const std::optional<std::int64_t> n = integerAt(call, position, name);
    // Absent, NULL, or outside the 32-bit range all raise 16902.
    if (!n || *n < std::numeric_limits<std::int32_t>::min()
        || *n > std::numeric_limits<std::int32_t>::max())
        invalidParameter(call, name);
    return std::int32_t(*n);
}

Value requiredText(const RpcCall& call, std::size_t position, const char* name)
{
    const Value* v = valueAt(call, position, name);
    if (!v || !std::holds_alternative<std::string>(*v))
        invalidParameter(call, name);
    return *v;
}

// What a cursor of the asked kind is here: a snapshot scrolls as a static cursor does;
// forward-only kinds stay as asked.
std::int32_t effectiveScroll(std::int32_t requested)
{
    // Only the low five bits choose the kind, and forward-only wins over any other kind bit, so
    // 0x0C is forward-only. Keyset or dynamic requests (0x01, 0x02) become static.
    const std::int32_t kind = requested & 0x1F;
    if (kind & kScrollForwardOnly || kind == 0)
        return kScrollForwardOnly;
    if (kind & kScrollFastForward)
        return kScrollFastForward;
    return kScrollStatic;
}

Column integerColumn()
{
    Column c;
    c.type.kind = Kind::Int;
    return c;
}

std::string hex(std::int32_t n)
{
    char buf[16];
    // The cast to unsigned makes a negative handle print as its 32-bit hex form without a sign.
    std::snprintf(buf, sizeof buf, "%x", unsigned(n));
    return buf;
}

using Outputs = std::map<std::size_t, Value>;  // parameter index -> value sent back

// RETURNSTATUS, a RETURNVALUE for each output parameter, DONEPROC: the end of every call.
void endCall(const RpcCall& call, std::int32_t status, const Outputs& outputs, bool failed,
             BatchSink& sink)
{
    sink.returnStatus(status);
    for (std::size_t i = 0; i < call.parameters.size(); ++i) {
        const RpcParameter& p = call.parameters[i];
        if (!p.output)
            continue;
        // Values the procedure computed go out as integers. Any other output parameter is echoed
        // with its declared type and the value the client sent.
        const auto found = outputs.find(i);
        if (found != outputs.end())
            sink.outputParameter(p.name, integerColumn(), found->second);
        else
            sink.outputParameter(p.name, {p.name, p.type, true, {}}, p.value);
    }
    sink.done(DoneKind::DoneProc, std::nullopt, failed);
}

// Takes the statement's first result set whole; messages and transaction changes go on to
// the client as they come.
class SnapshotSink : public BatchSink {
public:
    SnapshotSink(BatchSink& client, std::size_t budget) : client_(client), budget_(budget) {}

    void resultSet(const std::vector<Column>& columns) override
    {
        // Only the first result set is kept; later ones are still counted so open can refuse a
        // statement with several.
        if (++resultSets == 1)
            this->columns = columns;
    }
    void row(const std::vector<Value>& values) override
    {
        if (resultSets != 1 || tooLarge)
            return;
        // Once the running total passes the budget, no more rows are kept and cancelled() answers
        // true from then on.
        bytes += footprint(values);
        if (bytes > budget_)
            tooLarge = true;
        else
            rows.push_back(values);
    }
    // The statement's own DONE, return status and output tokens are swallowed, because the cursor
    // procedure sends its own.
    void done(DoneKind, std::optional<std::uint64_t>, bool) override {}
    void returnStatus(std::int32_t) override {}
    void outputParameter(const std::string&, const Column&, const Value&) override {}
    void message(const ServerMessage& m) override
    {
        // Severity above 10 is an error; the first error's number becomes the status open refuses
        // with.
        if (m.severity > 10 && firstError == 0)
            firstError = m.number;
        client_.message(m);
    }
    void transaction(TransactionEvent event) override { client_.transaction(event); }
    bool cancelled() override { return tooLarge || client_.cancelled(); }

    int resultSets = 0;
    std::vector<Column> columns;
    std::vector<Row> rows;
    std::size_t bytes = 0;
    bool tooLarge = false;
    std::int32_t firstError = 0;

private:
    BatchSink& client_;
    std::size_t budget_;
};

}  // namespace

// What open tells finishOpen. handle stays 0 and rows stays -1 when no cursor was made, and status
// becomes the RETURNSTATUS.
struct ServerCursors::Opened {
    std::int32_t handle = 0;
    std::int32_t scroll = kScrollForwardOnly;
    std::int64_t rows = -1;
    std::int32_t status = 0;
    bool failed = false;
};

// Indices of the parameters that receive the handle, scroll, concurrency and row count, each kNone
// when not sent.
struct ServerCursors::OpenSlots {
    std::size_t cursor = kNone;
    std::size_t scroll = kNone;
    std::size_t concurrency = kNone;
    std::size_t rows = kNone;
};

bool ServerCursors::handles(const std::string& procedure)
{
    const std::string name = procedureKey(procedure);
    return name == "sp_cursoropen" || name == "sp_cursorfetch" || name == "sp_cursorclose"
           || name == "sp_cursoroption" || name == "sp_cursorprepare" || name == "sp_cursorexecute"
           || name == "sp_cursorprepexec" || name == "sp_cursorunprepare";
}

void ServerCursors::call(const RpcCall& call, BackendSession& session, BatchSink& sink)
{
    const std::string name = procedureKey(call.procedure);
    try {
        // Any name not matched above falls to unprepareCall.
        if (name == "sp_cursoropen")
            openCall(call, session, sink);
        else if (name == "sp_cursorfetch")
            fetchCall(call, sink);
        else if (name == "sp_cursorclose")
            closeCall(call, sink);
        else if (name == "sp_cursoroption")
            optionCall(call, sink);
        else if (name == "sp_cursorprepare" || name == "sp_cursorprepexec")
            prepareCall(call, name == "sp_cursorprepexec", session, sink);
        else if (name == "sp_cursorexecute")
            executeCall(call, session, sink);
        else
            unprepareCall(call, sink);
    } catch (const SqlError& e) {
        // Severity is raised to at least 11 so the client sees an error, and the call still ends
        // with status 1 and a failed DONEPROC.
        sink.message({e.number(),
                      std::uint8_t(e.state()),
                      std::uint8_t(std::clamp(e.severity(), 11, 25)),
                      e.what(),
                      {},
                      1});
        endCall(call, 1, {}, true, sink);
    }
}

ServerCursors::Opened ServerCursors::open(const Statement& statement, const RpcCall& call,
                                          std::size_t firstValue, std::int32_t scroll,
                                          BackendSession& session, BatchSink& sink)
{
    // Checked before the statement runs, so a connection already holding 256 cursors gets 701
    // without executing anything.
    if (cursors_.size() >= kMaxCursors)
        throw SqlError(701, kOutOfMemory, 17);
    // The budget is what remains of the connection-wide limit; with 60 MiB already held, this
    // statement may capture 4 MiB.
    SnapshotSink snapshot(sink, kMaxCursorBytes - bytes_);
    session.call(executeSqlCall(statement.text, statement.declarations, call, firstValue),
                 snapshot);

    Opened opened;
    opened.scroll = effectiveScroll(scroll);
    // Every refusal sends 16945 after its own message, returns the given number as status and
    // marks the call failed.
    const auto refuse = [&](std::int32_t status) {
        sink.message({16945, 2, 16, "The cursor was not declared.", {}, 1});
        opened.status = status;
        opened.failed = true;
        return opened;
    };
    if (snapshot.tooLarge) {
        sink.message({701, 1, 17, kOutOfMemory, {}, 1});
        return refuse(701);
    }
    // The statement's error already reached the client through SnapshotSink, so here it only
    // becomes the status.
    if (snapshot.firstError != 0)
        return refuse(snapshot.firstError);
    // A cancelled call ends with handle 0 and no further message.
    if (sink.cancelled())
        return opened;
    // With no result set there is nothing to hold. The handle stays 0 and only an informational
    // message of severity 10 is sent.
    if (snapshot.resultSets == 0) {
        sink.message({16954, 1, 10, "Executing SQL directly; no cursor.", {}, 1});
        return opened;
    }
    if (snapshot.resultSets > 1) {
        sink.message({16937,
                      1,
                      16,
                      "A server cursor cannot be opened on the given statement or statements. "
                      "Use a default result set or client cursor.",
                      {},
                      1});
        return refuse(16937);
    }
    // Handles go up by one, wrap from the int32 maximum to 1 and skip those still open; the cursor
    // limit keeps this loop finite.
    do {
        opened.handle = lastCursor_
            = lastCursor_ == std::numeric_limits<std::int32_t>::max() ? 1 : lastCursor_ + 1;
    } while (cursors_.count(opened.handle));
    const Cursor& cursor
        = cursors_
              .emplace(opened.handle,
                       Cursor(opened.scroll, std::move(snapshot.columns), std::move(snapshot.rows)))
              .first->second;
    bytes_ += cursor.memory();
    opened.rows = cursor.reportedRows();
    // Only the column metadata and a DONEINPROC go out at open; rows follow through
    // sp_cursorfetch.
    sink.resultSet(cursor.columns());
    sink.done(DoneKind::DoneInProc, std::nullopt, false);
    return opened;
}

void ServerCursors::openCall(const RpcCall& call, BackendSession& session, BatchSink& sink)
{
    // Positions: @cursor 0, @stmt 1, @scrollopt 2, @ccopt 3, @rowcount 4, then @paramdef and the
    // statement's values.
    Statement statement {requiredText(call, 1, "@stmt"), {}};
    const std::int32_t scroll
        = std::int32_t(integerAt(call, 2, "@scrollopt").value_or(kScrollForwardOnly));
    std::size_t firstValue = 5;
    // With the parameterized flag or more than five parameters, position 5 holds @paramdef and
    // values start at 6; otherwise values start at 5.
    if (scroll & kScrollParameterized || call.parameters.size() > 5) {
        if (const Value* declarations = valueAt(call, 5, "@paramdef"))
            statement.declarations = *declarations;
        firstValue = 6;
    }
    const Opened opened = open(statement, call, firstValue, scroll, session, sink);
    finishOpen(call,
               {slot(call, 0, "@cursor"), slot(call, 2, "@scrollopt"), slot(call, 3, "@ccopt"),
                slot(call, 4, "@rowcount")},
               opened, {}, sink);
}

void ServerCursors::finishOpen(const RpcCall& call, const OpenSlots& slots, const Opened& opened,
                               Outputs outputs, BatchSink& sink)
{
    // When open made no cursor, a handle of 0 and rows of -1 are sent as they are.
    outputs[slots.cursor] = std::int64_t(opened.handle);
    outputs[slots.scroll] = std::int64_t(opened.scroll);
    outputs[slots.concurrency] = std::int64_t(kConcurrencyReadOnly);
    outputs[slots.rows] = opened.rows;
    // Drops the entries for parameters the client left out, which all land on kNone.
    outputs.erase(kNone);
    endCall(call, opened.status, outputs, opened.failed, sink);
}

void ServerCursors::prepareCall(const RpcCall& call, bool execute, BackendSession& session,
                                BatchSink& sink)
{
    // sp_cursorprepexec has the cursor's handle second; the rest moves one place on.
    const std::size_t shift = execute ? 1 : 0;
    if (prepared_.size() >= kMaxPrepared)
        throw SqlError(8179, "Too many prepared statements on this connection.");
    // An absent or NULL @params leaves the declarations an empty Value.
    const Statement statement {
        requiredText(call, 2 + shift, "@stmt"),
        valueAt(call, 1 + shift, "@params") ? *valueAt(call, 1 + shift, "@params") : Value {}};
    const std::int32_t scroll
        = std::int32_t(integerAt(call, 4 + shift, "@scrollopt").value_or(kScrollForwardOnly));
    const std::int32_t handle = ++lastPrepared_;
    // Stored before the open runs, so the handle stays registered even when the sp_cursorprepexec
    // open then fails.
    prepared_[handle] = statement;
    const std::size_t handleSlot = slot(call, 0, "@prephandle");
    // sp_cursorprepare only answers the handle, the effective scroll and read-only concurrency;
    // nothing is executed.
    if (!execute) {
        Outputs outputs;
        outputs[handleSlot] = std::int64_t(handle);
        outputs[slot(call, 4, "@scrollopt")] = std::int64_t(effectiveScroll(scroll));
        outputs[slot(call, 5, "@ccopt")] = std::int64_t(kConcurrencyReadOnly);
        outputs.erase(kNone);
        endCall(call, 0, outputs, false, sink);
        return;
    }
    // sp_cursorprepexec positions: @prephandle 0, @cursor 1, @params 2, @stmt 3, @scrollopt 5,
    // @ccopt 6, @rowcount 7, values from 8; position 4 is not read.
    const Opened opened = open(statement, call, 8, scroll, session, sink);
    Outputs outputs;
    // The prepared handle joins the open's outputs so both reach the client.
    outputs[handleSlot] = std::int64_t(handle);
    finishOpen(call,
               {slot(call, 1, "@cursor"), slot(call, 5, "@scrollopt"), slot(call, 6, "@ccopt"),
                slot(call, 7, "@rowcount")},
               opened, std::move(outputs), sink);
}

void ServerCursors::executeCall(const RpcCall& call, BackendSession& session, BatchSink& sink)
{
    // Positions: @prephandle 0, @cursor 1, @scrollopt 2, @ccopt 3, @rowcount 4, values from 5.
    const std::int32_t handle = requiredInteger(call, 0, "@prephandle");
    const auto found = prepared_.find(handle);
    if (found == prepared_.end())
        throw SqlError(8179, "Could not find prepared statement with handle "
                                 + std::to_string(handle) + ".");
    const std::int32_t scroll
        = std::int32_t(integerAt(call, 2, "@scrollopt").value_or(kScrollForwardOnly));
    const Opened opened = open(found->second, call, 5, scroll, session, sink);
    finishOpen(call,
               {slot(call, 1, "@cursor"), slot(call, 2, "@scrollopt"), slot(call, 3, "@ccopt"),
                slot(call, 4, "@rowcount")},
               opened, {}, sink);
}

void ServerCursors::unprepareCall(const RpcCall& call, BatchSink& sink)
{
    const std::int32_t handle = requiredInteger(call, 0, "@prephandle");
    // Cursors already opened from this statement hold their own rows and stay open.
    if (prepared_.erase(handle) == 0)
        throw SqlError(8179, "Could not find prepared statement with handle "
                                 + std::to_string(handle) + ".");
    endCall(call, 0, {}, false, sink);
}

Cursor& ServerCursors::cursorOf(const RpcCall& call)
{
    const std::int32_t handle = requiredInteger(call, 0, "@cursor");
    const auto found = cursors_.find(handle);
    // An unknown handle raises 16909 showing the handle in hex, for example 255 as ff.
    if (found == cursors_.end())
        throw SqlError(16909, procedureKey(call.procedure)
                                  + ": The cursor identifier value provided (" + hex(handle)
                                  + ") is not valid.");
    return found->second;
}

void ServerCursors::fetchCall(const RpcCall& call, BatchSink& sink)
{
    Cursor& cursor = cursorOf(call);
    // Defaults are NEXT, row number 0 and 20 rows.
    const auto type = std::int32_t(integerAt(call, 1, "@fetchtype").value_or(kFetchNext));
    // FETCH_INFO moves nothing and sends no rows. It returns the position (0 before the first row,
    // size+1 after the last) and the reported row count.
    if (type == kFetchInfo) {
        Outputs outputs;
        outputs[slot(call, 2, "@rownum")] = cursor.position();
        outputs[slot(call, 3, "@nrows")] = cursor.reportedRows();
        outputs.erase(kNone);
        endCall(call, 0, outputs, false, sink);
        return;
    }
    const Cursor::Block block = cursor.fetch(type, integerAt(call, 2, "@rownum").value_or(0),
                                             integerAt(call, 3, "@nrows").value_or(20));
    // Either way the columns include the hidden status column, matching the status value each
    // fetched row carries.
    if (call.options & kRpcNoMetadata)
        sink.resultSetKnown(cursor.columns());
    else
        sink.resultSet(cursor.columns());
    // A cancel stops the rows early, but the DONE count below is still the block's size.
    for (std::size_t i = 0; i < block.count && !sink.cancelled(); ++i)
        sink.row(cursor.fetchedRow(block.first + i));
    sink.done(DoneKind::DoneInProc, block.count, false);
    endCall(call, 0, {}, false, sink);
}

void ServerCursors::closeCall(const RpcCall& call, BatchSink& sink)
{
    const Cursor& cursor = cursorOf(call);
    // The memory is read before erase, which destroys the cursor this reference points to.
    bytes_ -= cursor.memory();
    cursors_.erase(requiredInteger(call, 0, "@cursor"));
    endCall(call, 0, {}, false, sink);
}

void ServerCursors::optionCall(const RpcCall& call, BatchSink& sink)
{
    Cursor& cursor = cursorOf(call);
    // requiredText has already checked for a string, so std::get does not throw here.
    if (requiredInteger(call, 1, "@code") == kOptionCursorName)
        cursor.name = std::get<std::string>(requiredText(call, 2, "@value"));
    endCall(call, 0, {}, false, sink);
}

}  // namespace tds
