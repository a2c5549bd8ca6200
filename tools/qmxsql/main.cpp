// qmxsql: runs T-SQL batches against an embedded engine instance and prints each batch's stream
// in order: result sets as tab-separated text, "(N rows affected)", messages; errors go to stderr
// as "Msg N, Level L, State S, Line L" and their text. A batch with an error ends the run (exit 1).
#include "common/ConfigFiles.h"
#include "common/IniFile.h"
#include "common/ProgramHome.h"
#include "common/ProgramValues.h"
#include "sqlengine/BatchStream.h"
#include "sqlengine/Engine.h"
#include "sqlengine/Script.h"

#include <QDir>
#include <QFile>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

namespace {

// One batch source from the command line: Query holds the -Q text itself and File holds the -i
// path; sources keep the order they were given in.
struct Source {
    enum class Kind { Query, File } kind;
    std::string text;
};

// passwordGiven is kept apart from password so that an empty -P still counts and stops the lookups
// in SQLCMDPASSWORD and the login file; login defaults to sa.
struct Options {
    std::string dataDir;
    std::string home;
    std::string login = "sa";
    std::string password;
    bool passwordGiven = false;
    std::string database;
    bool init = false;
    std::vector<Source> sources;
};

void usage()
{
    std::cerr << "usage: qmxsql --data DIR --init -P password\n"
                 "       qmxsql --data DIR [-U login] [-P password] [-d database] (-Q \"batch\" | "
                 "-i file.sql)...\n"
                 "       qmxsql --home DIR [-d database] (-Q \"batch\" | -i file.sql)...\n"
                 "The password may also come from the environment variable SQLCMDPASSWORD.\n"
                 "--home names a program directory: its databases (DIR/Data) and, unless given\n"
                 "otherwise, the sa password the server keeps in its login file.\n";
}

// Returns false for an unknown argument, a flag without its value or a forbidden combination; main
// then prints usage and exits with 2.
bool parseArguments(int argc, char** argv, Options& o)
{
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        // Takes the next argument as the flag's value and moves i past it; at the last argument
        // there is no value and it returns false.
        auto value = [&](std::string& out) {
            if (i + 1 >= argc)
                return false;
            out = argv[++i];
            return true;
        };
        std::string v;
        if (a == "--data") {
            if (!value(o.dataDir))
                return false;
        } else if (a == "--home") {
            if (!value(o.home))
                return false;
        } else if (a == "--init") {
            o.init = true;
        } else if (a == "-P") {
            if (!value(o.password))
                return false;
            o.passwordGiven = true;
        } else if (a == "-U") {
            if (!value(o.login))
                return false;
        } else if (a == "-d") {
            if (!value(o.database))
                return false;
        } else if (a == "-Q") {
            if (!value(v))
                return false;
            o.sources.push_back({Source::Kind::Query, v});
        } else if (a == "-i") {
            if (!value(v))
                return false;
            o.sources.push_back({Source::Kind::File, v});
        } else {
            return false;
        }
    }
    // Exactly one of --data and --home is required, and --init works only with --data.
    if (o.dataDir.empty() == o.home.empty() || (o.init && !o.home.empty()))
        return false;
    // -P wins over SQLCMDPASSWORD; the variable is read only when no -P came.
    if (!o.passwordGiven) {
        if (const char* env = std::getenv("SQLCMDPASSWORD")) {
            o.password = env;
            o.passwordGiven = true;
        }
    }
    // --init runs no batches, so it must come without -Q or -i; every other run needs at least one
    // of them.
    return o.init ? o.sources.empty() : !o.sources.empty();
}

// Prints an SqlError thrown out of run; its line is always reported as 1.
void printError(const sqlengine::SqlError& e)
{
    std::cerr << "Msg " << e.number() << ", Level " << e.severity() << ", State " << e.state()
              << ", Line 1\n"
              << e.what() << "\n";
}

// A NULL cell prints as the word NULL, so it differs from an empty string.
std::string cellText(const sqlengine::Value& v)
{
    if (sqlengine::isNull(v))
        return "NULL";
    return sqlengine::valueText(v);
}

// Prints the stream as it comes, so a long result never waits whole in memory.
class StreamPrinter final : public sqlengine::BatchConsumer {
public:
    void resultSetStart(const std::vector<sqlengine::ColumnInfo>& columns) override
    {
        // The header line holds the column names, tab-separated like the rows.
        for (std::size_t c = 0; c < columns.size(); ++c)
            std::cout << (c ? "\t" : "") << columns[c].name;
        std::cout << "\n";
    }
    sqlengine::StreamControl row(const std::vector<sqlengine::Value>& values) override
    {
        for (std::size_t c = 0; c < values.size(); ++c)
            std::cout << (c ? "\t" : "") << cellText(values[c]);
        std::cout << "\n";
        // Always returns Continue, so every row of a result is printed.
        return sqlengine::StreamControl::Continue;
    }
    // A blank line closes each result set.
    void resultSetEnd() override { std::cout << "\n"; }
    void done(const sqlengine::DoneInfo& d) override
    {
        // Only statements that report a count print one: a count of 1 gives "(1 row affected)", a
        // count of 3 gives "(3 rows affected)".
        if (d.hasCount)
            std::cout << "(" << d.count << (d.count == 1 ? " row" : " rows") << " affected)\n";
    }
    void message(const sqlengine::ServerMessage& m) override { std::cout << m.text << "\n"; }
    void error(const sqlengine::ServerMessage& e, sqlengine::ErrorEnds) override
    {
        // stdout is flushed first, so an error appears after the output printed before it when
        // both streams go to one terminal.
        std::cout.flush();
        std::cerr << "Msg " << e.number << ", Level " << e.severity << ", State " << e.state
                  << ", Line " << e.line << "\n"
                  << e.text << "\n";
        std::cerr.flush();
    }
};

bool readScript(const std::string& path, std::string& text)
{
    // Binary mode keeps the file's bytes as they are; a leading UTF-8 byte order mark is dropped
    // so it never reaches the first batch. Returns false only when the file cannot be opened.
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    std::ostringstream buf;
    buf << in.rdbuf();
    text = buf.str();
    if (text.compare(0, 3, "\xEF\xBB\xBF") == 0)
        text.erase(0, 3);
    return true;
}

// The databases of the program directory and the sa password of its login file, read as
// the server reads them. False (after telling why) when the login file cannot be read.
bool useProgramDirectory(Options& o)
{
    EditionCode = 51;
    IsServerMode = true;
    SetProgramHome(QFile::decodeName(o.home.c_str()));
    // The databases are in the Data folder of the program directory; the parser has already ruled
    // out a --data given as well.
    o.dataDir
        = QFile::encodeName(QDir(ProgramHome()).filePath(QStringLiteral("Data"))).toStdString();
    // A password from -P or SQLCMDPASSWORD is used as it is, and the login file is not read.
    if (o.passwordGiven)
        return true;
    if (const std::optional<QString> problem = IniReadProblem(GetClientIniFile())) {
        std::cerr << "qmxsql: cannot read " << QFile::encodeName(GetClientIniFile()).constData()
                  << ": " << problem->toLocal8Bit().constData() << "\n";
        return false;
    }
    o.password = ReadSAPassword().toStdString();
    o.passwordGiven = true;
    return true;
}

int run(const Options& o)
{
    if (o.init) {
        // --init only creates the instance with the given password and opens no session.
        sqlengine::Instance::create(o.dataDir, o.password);
        return 0;
    }
    // One session runs every batch of every source, in command-line order.
    auto session = sqlengine::Session::open(o.dataDir, o.login, o.password, o.database);
    StreamPrinter printer;
    for (const Source& s : o.sources) {
        std::vector<std::string> batches;
        if (s.kind == Source::Kind::Query) {
            batches.push_back(s.text);
        } else {
            std::string text;
            // An unreadable file ends the run with 1; batches from earlier sources have already
            // run by then.
            if (!readScript(s.text, text)) {
                std::cerr << "qmxsql: cannot read " << s.text << "\n";
                return 1;
            }
            // A script file is split into batches at its GO lines, whereas a -Q text is sent as
            // one batch.
            batches = sqlengine::splitScriptAtGo(text);
        }
        for (const std::string& batch : batches) {
            sqlengine::BatchOutcome outcome = session->run(batch, printer);
            // Flushed after each batch so its output is out before the next batch runs or the
            // program exits.
            std::cout.flush();
            // The first batch with an error stops the run: no later batch or source is sent.
            if (outcome.anyError)
                return 1;
        }
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv)
{
    Options options;
    // Exit codes: 2 for bad arguments, 1 for any failure, 0 when everything ran.
    if (!parseArguments(argc, argv, options)) {
        usage();
        return 2;
    }
    if (!options.home.empty() && !useProgramDirectory(options))
        return 1;
    try {
        return run(options);
    } catch (const sqlengine::SqlError& e) {
        printError(e);
        return 1;
    } catch (const std::exception& e) {
        std::cerr << "qmxsql: " << e.what() << "\n";
        return 1;
    }
}
