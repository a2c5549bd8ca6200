/*
 * Turns each callback of a batch's stream into a short text item, appended to items in arrival
 * order, and text() joins the items with "; " so a test can compare the whole stream as one
 * string. Besides the text, messages and errors are kept whole in their own vectors, and
 * lastColumns holds the columns of the latest result set. row() counts rows and asks the engine to
 * cancel when the count reaches rowsBeforeCancel. Environment changes other than database and
 * transaction changes leave no item.
 */
#include "StreamTrace.h"

#include "EngineFixture.h"

namespace sqlengine::test {

namespace {

// The separator goes only between parts, so an empty vector gives "" and a single part is returned
// as it is.
std::string joined(const std::vector<std::string>& parts, const char* separator)
{
    std::string out;
    for (std::size_t i = 0; i < parts.size(); ++i)
        out += (i ? separator : "") + parts[i];
    return out;
}

}  // namespace

void StreamTrace::resultSetStart(const std::vector<ColumnInfo>& columns)
{
    // This is overwritten at every result set, so after a batch it describes only the last one.
    lastColumns = columns;
    std::vector<std::string> names;
    for (const ColumnInfo& c : columns)
        names.push_back(c.name);
    items.push_back("cols " + joined(names, ","));
}

StreamControl StreamTrace::row(const std::vector<Value>& values)
{
    std::vector<std::string> cells;
    for (const Value& v : values)
        cells.push_back(cellText(v));
    items.push_back("row " + joined(cells, ","));
    ++rowsSeen;
    // Cancel is returned exactly once, on the row that makes rowsSeen equal rowsBeforeCancel. The
    // default of -1 is never reached because rowsSeen starts at 0 and only grows.
    return rowsSeen == rowsBeforeCancel ? StreamControl::Cancel : StreamControl::Continue;
}

void StreamTrace::resultSetEnd()
{
    items.push_back("end");
}

void StreamTrace::done(const DoneInfo& d)
{
    // The item is the kind's name, then the count only if hasCount is set, then " error" if the
    // error flag is set. For example, "done 2" or "doneproc error".
    std::string item = d.kind == DoneKind::Procedure     ? "doneproc"
                       : d.kind == DoneKind::InProcedure ? "doneinproc"
                                                         : "done";
    if (d.hasCount)
        item += " " + std::to_string(d.count);
    if (d.error)
        item += " error";
    items.push_back(item);
}

void StreamTrace::message(const ServerMessage& m)
{
    messages.push_back(m);
    items.push_back("msg " + std::to_string(m.number) + " " + m.text);
}

void StreamTrace::error(const ServerMessage& e, ErrorEnds ends)
{
    errors.push_back(e);
    items.push_back("error " + std::to_string(e.number) + " "
                    + (ends == ErrorEnds::Statement ? "stmt"
                       : ends == ErrorEnds::Batch   ? "batch"
                                                    : "xact"));
}

void StreamTrace::returnStatus(int status)
{
    items.push_back("return " + std::to_string(status));
}

void StreamTrace::outputParameter(const OutputParameter& p)
{
    items.push_back("out " + p.name + "=" + cellText(p.value));
}

void StreamTrace::environmentChange(const EnvironmentChange& change)
{
    using Kind = EnvironmentChange::Kind;
    // Any other kind of change adds no item, so the trace text is unaffected by it.
    if (change.kind == Kind::Database)
        items.push_back("env db " + change.newValue);
    else if (change.kind == Kind::BeginTransaction)
        items.push_back("tran begin");
    else if (change.kind == Kind::CommitTransaction)
        items.push_back("tran commit");
    else if (change.kind == Kind::RollbackTransaction)
        items.push_back("tran rollback");
}

std::string StreamTrace::text() const
{
    return joined(items, "; ");
}

}  // namespace sqlengine::test
