#pragma once
// A batch as the ordered stream of what a SQL Server sends for it: result sets (columns, then
// rows one at a time), the "done" of each statement with its row count, messages, errors, the
// return status and output parameters of procedures. A network endpoint forwards each item as it
// comes; nothing of a result set is kept whole.
//
// Order, as SQL Server sends it:
//   resultSetStart, row*, resultSetEnd, done      a query
//   done                                          any other statement (count only for DML)
//   message / error                               where they occur, before the statement's done
//   returnStatus, outputParameter*, done(Procedure)   at the end of a procedure call
// An error is followed by the done of its statement (error set). After an error that ends the
// batch (ErrorEnds other than Statement) and its done, or after a cancel, nothing more comes;
// the end of the batch itself is the return of Session::run.
#include "sqlengine/Engine.h"

#include <cstdint>
#include <string>
#include <vector>

namespace sqlengine {

// SQL Server's system type of a column, valued as sys.types.system_type_id.
enum class ServerType : int {
    Image = 34,
    Text = 35,
    UniqueIdentifier = 36,
    Date = 40,
    Time = 41,
    DateTime2 = 42,
    TinyInt = 48,
    SmallInt = 52,
    Int = 56,
    SmallDateTime = 58,
    Real = 59,
    Money = 60,
    DateTime = 61,
    Float = 62,
    NText = 99,
    Bit = 104,
    Decimal = 106,
    Numeric = 108,
    SmallMoney = 122,
    BigInt = 127,
    VarBinary = 165,
    VarChar = 167,
    Binary = 173,
    Char = 175,
    NVarChar = 231,
    NChar = 239,
};

// The lower-case type name ("int", "varchar", ...).
const char* serverTypeName(ServerType type);

// One column of a result set.
struct ColumnInfo {
    std::string name;  // empty for an unnamed expression
    ServerType type = ServerType::VarChar;
    // Bytes, as sys.columns.max_length gives it: varchar(n) n, nvarchar(n) 2n, int 4, datetime 8,
    // decimal by precision; -1 for (max); 16 for text, ntext and image.
    int maxLength = 0;
    int precision = 0;  // decimal/numeric; the type's own for integers, float, money, datetime
    int scale = 0;
    bool nullable = true;
    bool identity = false;
    // Where a column comes straight from a table column (for updatable result sets); empty for
    // expressions.
    std::string baseDatabase;
    std::string baseTable;
    std::string baseColumn;
    bool key = false;  // part of the base table's primary key
};

// How values arrive in Value: integers and bit as int64; float and real as double; decimal,
// numeric, money and smallmoney as int64 or double (the number's value); char types as UTF-8 text
// (nchar/nvarchar/ntext as well); datetime, smalldatetime and date as text
// "YYYY-MM-DD HH:MM:SS.mmm" (date: "YYYY-MM-DD"); uniqueidentifier as text
// "XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX"; binary types as Blob; NULL as monostate.

// A message or error, with the fields of a TDS INFO/ERROR token.
struct ServerMessage {
    int number = 0;
    int severity = 0;  // the "class": 0-10 informational, 11 and above errors
    int state = 1;
    int line = 1;  // line of the batch (or procedure) the statement starts on, from 1
    std::string text;
    std::string procedure;  // the procedure the message comes from, else empty
    std::string server;     // the server name, as @@SERVERNAME
};

// What an error ends.
enum class ErrorEnds {
    Statement,            // the batch goes on with the next statement
    Batch,                // nothing more of the batch runs; an open transaction stays open
    BatchAndTransaction,  // as Batch, and the open transaction was rolled back
};

enum class DoneKind {
    Statement,    // a statement of the batch itself (TDS DONE)
    InProcedure,  // a statement inside a procedure (TDS DONEINPROC)
    Procedure,    // the end of a procedure call (TDS DONEPROC)
};

// The statement a done ends, as far as a client tells them apart (TDS CurCmd).
enum class DoneCommand { Other, Select, Insert, Update, Delete };

// The end of one statement.
struct DoneInfo {
    DoneKind kind = DoneKind::Statement;
    DoneCommand command = DoneCommand::Other;
    bool hasCount = false;   // the count applies (a query or DML, and NOCOUNT off)
    std::int64_t count = 0;  // rows returned or changed; filled also when hasCount is false
    bool error = false;      // the statement ended with an error
};

// A change of the session's environment the client tracks (TDS ENVCHANGE).
struct EnvironmentChange {
    enum class Kind {
        Database,             // use db
        Language,             // set language
        BeginTransaction,     // oldValue empty, newValue the transaction's id
        CommitTransaction,    // oldValue the transaction's id
        RollbackTransaction,  // oldValue the transaction's id
    } kind;
    std::string oldValue;
    std::string newValue;
};

struct OutputParameter {
    std::string name;  // "@x"
    ColumnInfo type;   // name, type, length, precision, scale
    Value value;
};

enum class StreamControl { Continue, Cancel };

// Receives a batch's stream. Every call comes on the thread running the batch; the defaults
// ignore the item.
class BatchConsumer {
public:
    virtual ~BatchConsumer() = default;

    virtual void resultSetStart(const std::vector<ColumnInfo>& /*columns*/) {}
    // One row, as many values as columns; valid for the call only. Cancel ends the batch.
    virtual StreamControl row(const std::vector<Value>& /*values*/)
    {
        return StreamControl::Continue;
    }
    virtual void resultSetEnd() {}
    virtual void done(const DoneInfo& /*done*/) {}
    virtual void message(const ServerMessage& /*message*/) {}
    virtual void error(const ServerMessage& /*error*/, ErrorEnds /*ends*/) {}
    virtual void returnStatus(int /*status*/) {}
    virtual void outputParameter(const OutputParameter& /*parameter*/) {}
    virtual void environmentChange(const EnvironmentChange& /*change*/) {}
    // Polled between rows and between statements (may read a flag another thread sets, as for a
    // TDS attention); true ends the batch as a cancel.
    virtual bool cancelRequested() { return false; }
};

// How a streamed batch ended.
struct BatchOutcome {
    bool cancelled = false;  // the consumer cancelled; the statement running was undone
    bool anyError = false;   // at least one error went to the consumer
};

// A parameter of a remote procedure call, as a client sends it (TDS RPC).
struct CallParameter {
    std::string name;  // "@p"; empty for a positional parameter
    // The declared type as T-SQL writes it ("int", "nvarchar(50)", "decimal(10,2)"); empty to
    // take the value as it is.
    std::string type;
    Value value;
    bool output = false;
};

}  // namespace sqlengine
