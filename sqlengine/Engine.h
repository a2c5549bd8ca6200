#pragma once
// Public face of the embedded engine: a local stand-in for a SQL Server instance.
// Plain C++ (no Qt). All text is UTF-8.
#include <cstdint>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <variant>
#include <vector>

namespace sqlengine {

// Raised for every failure, carrying the number and text SQL Server would give.
class SqlError : public std::runtime_error {
public:
    SqlError(int number, const std::string& message, int severity = 16, int state = 1)
        : std::runtime_error(message),
          number_(number),
          severity_(severity),
          state_(state)
    {
    }
    int number() const { return number_; }
    int severity() const { return severity_; }
    int state() const { return state_; }

private:
    int number_;
    int severity_;
    int state_;
};

struct Blob {
    std::vector<std::uint8_t> bytes;
    bool operator==(const Blob&) const = default;
};

// One cell: NULL, integer, float, text or bytes.
using Value = std::variant<std::monostate, std::int64_t, double, std::string, Blob>;

inline bool isNull(const Value& v)
{
    return std::holds_alternative<std::monostate>(v);
}

struct ResultSet {
    std::vector<std::string> columns;
    std::vector<std::vector<Value>> rows;
};

class BatchConsumer;
struct BatchOutcome;
struct CallParameter;

struct BatchResult {
    std::vector<ResultSet> resultSets;  // in the order the statements produced them
    std::int64_t rowsAffected = 0;      // summed over the batch's DML statements
};

// An instance is a data directory holding master.mdf and one file per database.
class Instance {
public:
    // Creates the directory's catalog with the sa password; SqlError when one exists
    // or the password is empty.
    static void create(const std::string& dataDir, const std::string& saPassword);
    static bool exists(const std::string& dataDir);
};

// Long statements (BACKUP, RESTORE, RESTORE FILELISTONLY) report how far they have come as done
// of total (in units of the engine's choosing, total never 0), on the thread running them.
using ProgressHandler = std::function<void(std::uint64_t done, std::uint64_t total)>;
// Installs the handler for statements run on the calling thread; answers the one it replaces.
ProgressHandler setProgressHandler(ProgressHandler handler);

// Called at every row and every few thousand inner steps of any statement run on the calling
// thread, reported or not, so a window shown while the thread works can keep itself alive.
// It must not throw or run statements. Answers the one it replaces.
using BeatHandler = std::function<void()>;
BeatHandler setBeatHandler(BeatHandler handler);

// How a session reads database pages. Cached: through a page cache of its own, so a program
// that lives long keeps no more of a database in memory than that cache. Mapped: through a
// memory mapping, a page read costing no system call and every session sharing the system's
// copy; the pages touched stay in the process's resident figure. For the server's sessions.
enum class PageReads { Cached, Mapped };

// One login session, like one client connection to the server.
class Session {
public:
    // Fails with SqlError 18456 (login failed) on a wrong login or password,
    // 4060 when the database cannot be opened, and when no instance exists.
    static std::unique_ptr<Session> open(const std::string& dataDir, const std::string& login,
                                         const std::string& password,
                                         const std::string& initialDatabase,
                                         PageReads reads = PageReads::Cached);
    virtual ~Session() = default;

    // Runs one batch (several statements, with or without ";") and raises its first error: a
    // batch-ending error, else the first error that ended only its statement.
    virtual BatchResult execute(const std::string& batch) = 0;
    // Runs one batch, giving the consumer everything a server would send for it, in order
    // (BatchStream.h). Raises nothing for the batch's own errors: they are items of the stream.
    virtual BatchOutcome run(const std::string& batch, BatchConsumer& consumer) = 0;
    // A remote procedure call: the procedure (or sp_executesql) with its parameters.
    virtual BatchOutcome call(const std::string& procedure,
                              const std::vector<CallParameter>& parameters, BatchConsumer& consumer)
        = 0;
    virtual std::string currentDatabase() const = 0;

    // Explicit transaction around several execute() calls (the cached edit).
    virtual void beginTransaction() = 0;
    virtual void commit() = 0;
    virtual void rollback() = 0;
};

}  // namespace sqlengine
