/*
 * Runs one timed workload on a target: runWorkload starts a thread per client, each with its own
 * connection and prepared statement, waits until every thread has connected or failed, then
 * releases them together. Threads keep successful latencies locally and merge them under a mutex
 * into Shared, whose error count and first message come back with the summary. createTable fills
 * the table and sets the insert counter before either workload runs.
 */
#include "Workloads.h"

#include <latch>
#include <memory>
#include <mutex>
#include <random>
#include <thread>
#include <vector>

namespace benchtds {

namespace {

// Rows per INSERT statement and per commit while filling: 1234 rows take three statements, the
// last of 234 rows.
constexpr int kFillBatch = 500;
constexpr int kQueryTimeoutSeconds = 60;  // a hung endpoint shows as errors, not as a hung run
constexpr int kGiveUpAfterErrors = 100;   // in a row: the connection is gone

// One run's state seen by every client thread; mutex guards samples, errors and firstError.
struct Shared {
    const Environment& env;
    const Target& target;
    const RunSettings& settings;
    InsertKeys& keys;
    std::latch connected;
    std::latch go;
    Clock::time_point start;
    std::mutex mutex;
    std::vector<std::int64_t> samples;
    std::int64_t errors = 0;
    std::string firstError;

    // Every error is counted, but only the first message is kept.
    void fail(const std::string& message)
    {
        std::lock_guard lock(mutex);
        ++errors;
        if (firstError.empty())
            firstError = message;
    }
};

std::string itemName(int key)
{
    return "item-" + std::to_string(key);
}

// One client: its own connection and prepared statement, timed operation by operation.
class Client {
public:
    Client(Shared& shared, int index)
        : shared_(shared),
          connection_(shared.env, shared.target.connection),
          statement_(connection_),
          random_(std::uint32_t(index) * 7919u + 17u)
    {
        statement_.setTimeout(kQueryTimeoutSeconds);
        if (shared.settings.workload == Workload::PointSelect) {
            statement_.prepare("SELECT name, amount FROM bench_items WHERE id = ?");
            // Parameters are bound to members, so operate only sets them and executes; the Client
            // is held by pointer and never moves.
            statement_.bindInt(1, &key_);
        } else {
            statement_.prepare("INSERT INTO bench_items (id, name, amount) VALUES (?, ?, ?)");
            statement_.bindInt(1, &key_);
            // One byte less than name_ leaves 40, the width of the name column.
            statement_.bindText(2, name_, &nameLength_, sizeof name_ - 1);
            statement_.bindInt(3, &amount_);
        }
    }

    void run(const Clock::time_point end, std::vector<std::int64_t>& samples)
    {
        int errorsInRow = 0;
        // A connection failing 100 times in a row ends the client early; only successful
        // operations become samples.
        while (Clock::now() < end && errorsInRow < kGiveUpAfterErrors) {
            const Clock::time_point begin = Clock::now();
            try {
                operate();
                samples.push_back(microsSince(begin));
                errorsInRow = 0;
            } catch (const std::exception& e) {
                shared_.fail(e.what());
                ++errorsInRow;
            }
        }
    }

private:
    void operate()
    {
        if (shared_.settings.workload == Workload::PointSelect) {
            key_ = std::uniform_int_distribution<int>(1, shared_.settings.rows)(random_);
            statement_.execute();
            if (statement_.drain() != 1)
                throw OdbcError("key " + std::to_string(key_) + ": not exactly one row");
            return;
        }
        // The shared atomic counter gives each insert a key no other client or earlier run on this
        // target used; key 1000001 gets amount 1 and name item-1000001.
        key_ = shared_.keys.next.fetch_add(1);
        amount_ = key_ % 1000;
        const std::string name = itemName(key_);
        nameLength_ = SQLLEN(name.copy(name_, sizeof name_ - 1));
        statement_.execute();
        statement_.drain();
    }

    Shared& shared_;
    Connection connection_;
    Statement statement_;
    std::mt19937 random_;
    SQLINTEGER key_ = 0;
    SQLINTEGER amount_ = 0;
    char name_[41] = {};
    SQLLEN nameLength_ = 0;
};

void clientThread(Shared& shared, int index)
{
    std::unique_ptr<Client> client;
    try {
        client = std::make_unique<Client>(shared, index);
    } catch (const std::exception& e) {
        shared.fail(std::string("client ") + std::to_string(index) + ": " + e.what());
    }
    // Counting down even after a failed construction lets the latch complete, so runWorkload never
    // waits on a client that could not connect.
    shared.connected.count_down();
    shared.go.wait();
    if (!client)
        return;
    std::vector<std::int64_t> samples;
    // Reserving 65536 slots keeps reallocation out of most timed operations.
    samples.reserve(1 << 16);
    const auto end = shared.start
                     + std::chrono::duration_cast<Clock::duration>(
                         std::chrono::duration<double>(shared.settings.seconds));
    client->run(end, samples);
    std::lock_guard lock(shared.mutex);
    shared.samples.insert(shared.samples.end(), samples.begin(), samples.end());
}

}  // namespace

const char* workloadName(Workload w)
{
    return w == Workload::PointSelect ? "point select" : "insert";
}

void createTable(const Environment& env, const Target& target, int rows, InsertKeys& keys)
{
    Connection c(env, target.connection);
    c.execute("CREATE TABLE bench_items (id INT NOT NULL PRIMARY KEY, name VARCHAR(40) NOT NULL, "
              "amount INT NOT NULL)");
    // Manual commit makes each batch of up to 500 rows one transaction.
    c.setCommit(Connection::Commit::Manual);
    for (int first = 1; first <= rows; first += kFillBatch) {
        std::string sql = "INSERT INTO bench_items (id, name, amount) VALUES ";
        for (int key = first; key < first + kFillBatch && key <= rows; ++key)
            sql += (key == first ? "(" : ",(") + std::to_string(key) + ", '" + itemName(key) + "', "
                   + std::to_string(key % 1000) + ")";
        c.execute(sql);
        c.commit();
    }
    c.setCommit(Connection::Commit::Automatic);
    const std::int64_t count = c.scalar("SELECT COUNT(*) FROM bench_items");
    if (count != rows)
        throw OdbcError(target.name + ": the table holds " + std::to_string(count) + " rows");
    // Insert keys start at 1000001, above every fill key when rows is at most 1000000.
    keys.next = 1000001;
}

Summary runWorkload(const Environment& env, const Target& target, const RunSettings& settings,
                    InsertKeys& keys)
{
    Shared shared {env, target, settings, keys, std::latch(settings.threads), std::latch(1), {},
                   {},  {},     0,        {}};
    std::vector<std::thread> threads;
    for (int i = 0; i < settings.threads; ++i)
        threads.emplace_back(clientThread, std::ref(shared), i);
    shared.connected.wait();
    // start is written before go opens, and the latch orders that write before every thread reads
    // it, so all clients share one deadline and connecting is left out of the timing.
    shared.start = Clock::now();
    shared.go.count_down();
    for (std::thread& t : threads)
        t.join();
    // Elapsed time runs to the last join, so an operation started just before the deadline still
    // counts toward the rate.
    const double seconds = std::chrono::duration<double>(Clock::now() - shared.start).count();
    Summary s = summarize(std::move(shared.samples), seconds);
    s.errors = shared.errors;
    s.firstError = shared.firstError;
    return s;
}

}  // namespace benchtds
