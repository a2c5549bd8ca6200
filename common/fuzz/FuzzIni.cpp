// libFuzzer target over the INI reader and writer: any file content must read without harm, and
// a written value must read back as written while the other keys keep their values.
#include "common/IniFile.h"

#include <QDir>
#include <QFile>
#include <QString>
#include <QStringList>

#include <fuzzer/FuzzedDataProvider.h>

#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>

#include <unistd.h>

namespace {

// Aborts instead of returning, so libFuzzer records the input as a crash and keeps it.
void Require(bool condition, const char* what)
{
    if (!condition) {
        std::fprintf(stderr, "ini fuzz check failed: %s\n", what);
        std::abort();
    }
}

struct Place {
    const char* section;
    const char* key;
};

// The sections and keys the program uses look like these; the file around them is the input.
constexpr std::array<Place, 6> kPlaces {{{"Database", "Server"},
                                         {"Database", "Password"},
                                         {"database", "SERVER"},
                                         {"Options", "Port"},
                                         {"Options", "Log Path"},
                                         {"New", "Key"}}};

// One file per process id, so fuzzing jobs sharing the temp directory do not overwrite each
// other's file; the path is built once, on the first call.
const QString& FilePath()
{
    static const QString path
        = QDir::tempPath() + QStringLiteral("/fuzz-ini-%1.ini").arg(::getpid());
    return path;
}

void RemoveFile()
{
    QFile::remove(FilePath());
}

// Snapshots every place, indexed as kPlaces is, so the values before and after the write can be
// compared entry by entry.
std::array<std::optional<QString>, kPlaces.size()> ReadAll()
{
    std::array<std::optional<QString>, kPlaces.size()> values;
    for (std::size_t i = 0; i < kPlaces.size(); ++i)
        values[i] = ReadIniValue(FilePath(), QString::fromLatin1(kPlaces[i].section),
                                 QString::fromLatin1(kPlaces[i].key));
    return values;
}

// Compares both parts ignoring case, so a write to Database/Server is expected to read back
// through database/SERVER too.
bool SameKey(const Place& a, const Place& b)
{
    return QString::fromLatin1(a.section).compare(QString::fromLatin1(b.section),
                                                  Qt::CaseInsensitive)
               == 0
           && QString::fromLatin1(a.key).compare(QString::fromLatin1(b.key), Qt::CaseInsensitive)
                  == 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // A function-local static, so the removal is registered once per process, on the first input.
    static const int cleanUp = std::atexit(RemoveFile);
    (void)cleanUp;
    FuzzedDataProvider input(data, size);
    // The first bytes pick the place and a value of at most 64 bytes; everything left becomes the
    // file's content.
    const std::size_t which = input.ConsumeIntegralInRange<std::size_t>(0, kPlaces.size() - 1);
    const QString value = QString::fromUtf8(input.ConsumeRandomLengthString(64));
    const std::string content = input.ConsumeRemainingBytesAsString();
    {
        QFile file(FilePath());
        // Truncate, so a shorter input leaves nothing of the previous run's file behind.
        Require(file.open(QIODevice::WriteOnly | QIODevice::Truncate), "the file opens");
        file.write(content.data(), qint64(content.size()));
    }

    const auto before = ReadAll();
    const Place& place = kPlaces[which];
    const bool written = WriteIniValue(FilePath(), QString::fromLatin1(place.section),
                                       QString::fromLatin1(place.key), value);
    // A value holding CR, LF or NUL must be refused and any other value accepted; the check below
    // demands exactly that.
    const bool breaksLine = value.contains(QLatin1Char('\n')) || value.contains(QLatin1Char('\r'))
                            || value.contains(QChar(0));
    Require(written != breaksLine, "a value is written unless it breaks the line");
    const auto after = ReadAll();
    for (std::size_t i = 0; i < kPlaces.size(); ++i) {
        // Only an accepted write may change the chosen key, under any letter case; otherwise all
        // six places must read as before.
        if (written && SameKey(kPlaces[i], place))
            Require(after[i] == value, "a written value reads back as written");
        else
            Require(after[i] == before[i], "other keys keep their values");
    }
    return 0;
}
