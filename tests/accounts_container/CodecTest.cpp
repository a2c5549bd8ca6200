// Packing and unpacking whole files, and the in-memory form, through real files.
#include "ContainerFiles.h"

#include "accounts/ContainerCodec.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <unistd.h>

namespace {

// A labelled input for the round trip. PrintTo below makes gtest print the label.
struct TRoundTripCase {
    const char* Label;
    QByteArray Data;
};

// Names the case in test output instead of its bytes.
void PrintTo(const TRoundTripCase& c, std::ostream* os)
{
    *os << c.Label;
}

// Blocks are 256 KiB: cover none, part of one, an exact multiple, and many.
const TRoundTripCase RoundTripCases[] = {
    {"empty", {}},
    {"one_byte", "x"},
    {"short_text", TextLikeData(1000)},
    {"exact_block_multiple", TextLikeData(4 * 256 * 1024)},
    {"many_blocks_of_text", TextLikeData(3 * 1024 * 1024 + 17)},
    {"incompressible", RandomData(1024 * 1024 + 5, 42)},
};

class RoundTripTest : public testing::TestWithParam<TRoundTripCase> {};

TEST_P(RoundTripTest, UnpackGivesBackTheSourceAndPayloadIsStandardZlib)
{
    QTemporaryDir dir;
    const QByteArray& data = GetParam().Data;
    WriteAll(dir.filePath("source.bak"), data);

    // The stamp is made from code "001" and name "name".
    const TContainerResult packed = PackBackupFile(
        dir.filePath("source.bak"), dir.filePath("a.cwz"), MakeBackupStamp("001", "name"));
    ASSERT_EQ(packed.Outcome, TContainerOutcome::Written) << packed.Error.toStdString();
    const QByteArray container = ReadAll(dir.filePath("a.cwz"));
    // The layout checked below has 16 zero bytes at 80 and 256 zero bytes from 256 to 511. The
    // source size sits at 512 as four little-endian bytes, and the zlib stream starts at 516.
    ASSERT_GT(container.size(), 516);
    EXPECT_EQ(container.mid(80, 16), QByteArray(16, '\0'));
    EXPECT_EQ(container.mid(256, 256), QByteArray(256, '\0'));
    // Little-endian: a size of 1000 reads as E8 03 00 00. The top byte is widened to quint32
    // before the shift by 24, so it does not shift into the sign bit of an int.
    const quint32 size = quint8(container[512]) | quint8(container[513]) << 8
                         | quint8(container[514]) << 16 | quint32(quint8(container[515])) << 24;
    EXPECT_EQ(size, quint32(data.size()));
    // 78 DA is the zlib header written at best compression.
    EXPECT_EQ(container.mid(516, 2), QByteArray("\x78\xda")) << "level 9 zlib header";
    bool ok = false;
    // The payload alone, with the known size, must decode with plain zlib.
    EXPECT_EQ(ZlibUncompress(container.mid(516), data.size(), &ok), data);
    EXPECT_TRUE(ok) << "zlib's own inflate must read the payload";

    const TContainerResult unpacked
        = UnpackBackupFile(dir.filePath("a.cwz"), dir.filePath("out.bak"));
    ASSERT_EQ(unpacked.Outcome, TContainerOutcome::Written) << unpacked.Error.toStdString();
    EXPECT_EQ(ReadAll(dir.filePath("out.bak")), data);
    // The exact listing would show any temporary file left by the pack or the unpack.
    EXPECT_EQ(FilesIn(dir.path()), QStringList({"a.cwz", "out.bak", "source.bak"}))
        << "no temporary files are left behind";
}

// Cases are named by label, for example
// Sizes/RoundTripTest.UnpackGivesBackTheSourceAndPayloadIsStandardZlib/empty.
INSTANTIATE_TEST_SUITE_P(Sizes, RoundTripTest, testing::ValuesIn(RoundTripCases),
                         [](const testing::TestParamInfo<TRoundTripCase>& info) {
                             return std::string(info.param.Label);
                         });

TEST(CodecTest, PayloadsWrittenByOtherZlibSettingsUnpack)
{
    const QByteArray expected = ReadAll(Fixture("foreign-source.bin"));
    ASSERT_FALSE(expected.isEmpty());
    // These fixtures were made with another level and another window size, so unpacking must not
    // assume level 9 or the default window.
    for (const char* name : {"foreign-level6.cwz", "foreign-level1-window10.cwz"}) {
        QTemporaryDir dir;
        const TContainerResult result = UnpackBackupFile(Fixture(name), dir.filePath("out.bak"));
        EXPECT_EQ(result.Outcome, TContainerOutcome::Written) << name << result.Error.toStdString();
        EXPECT_EQ(ReadAll(dir.filePath("out.bak")), expected) << name;
    }
}

TEST(CodecTest, PackingReplacesAnExistingContainer)
{
    QTemporaryDir dir;
    // A 100000-byte file already holds the target name. After packing, unpacking gives only the
    // new content, so nothing of the old file's tail survives.
    WriteAll(dir.filePath("a.cwz"), RandomData(100000, 7));
    WriteAll(dir.filePath("source.bak"), "new content");
    ASSERT_TRUE(PackBackupFile(dir.filePath("source.bak"), dir.filePath("a.cwz"),
                               MakeBackupStamp("002", "")));
    ASSERT_TRUE(UnpackBackupFile(dir.filePath("a.cwz"), dir.filePath("out.bak")));
    EXPECT_EQ(ReadAll(dir.filePath("out.bak")), "new content");
}

TEST(CodecTest, MissingInputsDoNothing)
{
    QTemporaryDir dir;
    // A missing input gives NothingToDo, which still converts to true, and no file is created.
    const TContainerResult pack = PackBackupFile(dir.filePath("absent.bak"), dir.filePath("a.cwz"),
                                                 MakeBackupStamp("001", ""));
    EXPECT_EQ(pack.Outcome, TContainerOutcome::NothingToDo);
    EXPECT_TRUE(bool(pack));
    const TContainerResult unpack = UnpackBackupFile(dir.filePath("absent.cwz"), dir.filePath("o"));
    EXPECT_EQ(unpack.Outcome, TContainerOutcome::NothingToDo);
    EXPECT_TRUE(FilesIn(dir.path()).isEmpty());
}

TEST(CodecTest, SourceOf2GiBIsRefusedBeforeAnythingIsWritten)
{
    QTemporaryDir dir;
    const QString source = dir.filePath("huge.bak");
    WriteAll(source, {});
    // truncate grows the empty file to one byte past MaxPackedFileSize. The pack must refuse from
    // the size alone, leaving no container or temporary file.
    ASSERT_EQ(truncate(QFile::encodeName(source).constData(), MaxPackedFileSize + 1), 0)
        << "a sparse file costs no disk";
    const TContainerResult result
        = PackBackupFile(source, dir.filePath("a.cwz"), MakeBackupStamp("001", ""));
    EXPECT_EQ(result.Outcome, TContainerOutcome::Failed);
    EXPECT_TRUE(result.Error.contains("2 GiB")) << result.Error.toStdString();
    EXPECT_EQ(FilesIn(dir.path()), QStringList({"huge.bak"}));
}

TEST(CodecTest, UnwritableTargetFailsWithReason)
{
    QTemporaryDir dir;
    WriteAll(dir.filePath("source.bak"), "data");
    // The error must name the folder that does not exist.
    const TContainerResult result = PackBackupFile(
        dir.filePath("source.bak"), dir.filePath("no/such/dir/a.cwz"), MakeBackupStamp("001", ""));
    EXPECT_EQ(result.Outcome, TContainerOutcome::Failed);
    EXPECT_TRUE(result.Error.contains("no/such/dir")) << result.Error.toStdString();
}

TEST(CodecTest, ProgressRisesToTheTotalInBothDirections)
{
    QTemporaryDir dir;
    // 2 MiB + 3 bytes is eight full 256 KiB blocks and three bytes more, so progress comes more
    // than once.
    const QByteArray data = TextLikeData(2 * 1024 * 1024 + 3);
    WriteAll(dir.filePath("source.bak"), data);
    for (int direction = 0; direction < 2; ++direction) {
        QList<qint64> seen;
        qint64 seenTotal = 0;
        // done must never fall and must end at the source size. total is the source size in both
        // directions, so unpacking reports the unpacked size, not the container's.
        const TProgressFn progress = [&](qint64 done, qint64 total) {
            seen << done;
            seenTotal = total;
        };
        const TContainerResult result
            = direction == 0 ? PackBackupFile(dir.filePath("source.bak"), dir.filePath("a.cwz"),
                                              MakeBackupStamp("001", ""), progress)
                             : UnpackBackupFile(dir.filePath("a.cwz"), dir.filePath("o"), progress);
        ASSERT_TRUE(result) << result.Error.toStdString();
        ASSERT_GT(seen.size(), 1) << direction;
        EXPECT_TRUE(std::is_sorted(seen.begin(), seen.end())) << direction;
        EXPECT_EQ(seen.last(), data.size()) << direction;
        EXPECT_EQ(seenTotal, data.size()) << direction;
    }
}

TEST(CodecTest, InMemoryFormRoundTripsAndIsSizePlusZlib)
{
    // The in-memory form is the file payload without the header: a four-byte little-endian size,
    // then zlib. It is tried on empty, compressible and random input.
    for (const QByteArray& data : {QByteArray(), TextLikeData(700000), RandomData(5000, 3)}) {
        QByteArray buffer = data;
        ASSERT_TRUE(CompressStream(buffer));
        const quint32 size = quint8(buffer[0]) | quint8(buffer[1]) << 8 | quint8(buffer[2]) << 16
                             | quint32(quint8(buffer[3])) << 24;
        EXPECT_EQ(size, quint32(data.size()));
        bool ok = false;
        EXPECT_EQ(ZlibUncompress(buffer.mid(4), data.size(), &ok), data);
        EXPECT_TRUE(ok);
        // Bytes are appended after the stream. DecompressStream must stop at the end of the stream
        // and leave exactly the original data in the buffer.
        buffer += "bytes after the stream are not looked at";
        QString error;
        ASSERT_TRUE(DecompressStream(buffer, &error)) << error.toStdString();
        EXPECT_EQ(buffer, data);
    }
}

}  // namespace
