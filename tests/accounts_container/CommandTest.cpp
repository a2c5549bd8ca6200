// The "container" command line: exit codes and what it prints.
#include "ContainerFiles.h"

#include "accounts/ContainerCodec.h"
#include "accounts/ContainerCommand.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// The exit code and the captured text of one run.
struct TCommandRun {
    int Code;
    QString Out;
    QString Err;
};

// The streams write into the strings through a buffer, so they are flushed before the strings are
// returned; otherwise text could be missing.
TCommandRun RunCommand(const QStringList& args)
{
    QString out;
    QString err;
    QTextStream outStream(&out);
    QTextStream errStream(&err);
    const int code = RunContainerCommand(args, outStream, errStream);
    outStream.flush();
    errStream.flush();
    return {code, out, err};
}

class CommandTest : public testing::Test {
protected:
    QString Path(const QString& name) const { return dir_.filePath(name); }
    QTemporaryDir dir_;
};

TEST_F(CommandTest, PackInfoUnpackRoundTrip)
{
    const QByteArray data = TextLikeData(300000);
    WriteAll(Path("source.bak"), data);
    // A non-ASCII account name built from UTF-8 bytes, to show the name survives the stamp and the
    // info output.
    const QString name = QString::fromUtf8("\xe7\xa4\xba\xe4\xbe\x8b\xe8\xb4\xa6\xe5\xa5\x97");

    const TCommandRun pack
        = RunCommand({"pack", Path("source.bak"), Path("a.cwz"), "--code", "007", "--name", name});
    ASSERT_EQ(pack.Code, 0) << pack.Err.toStdString();

    const TCommandRun info = RunCommand({"info", Path("a.cwz")});
    EXPECT_EQ(info.Code, 0) << info.Err.toStdString();
    // info prints the stamp fields one per line: --code becomes DBName, --name becomes AccName,
    // Spare is empty, and Size is the source's byte count.
    EXPECT_EQ(info.Out, "Maker: RV.QMXSoft.Ltd.\nProduct: QMXCaiWu\nFileKind: QMXDBFile\nSpare: \n"
                        "DBName: 007\nAccName: "
                            + name + "\nSize: 300000\n");

    const TCommandRun unpack = RunCommand({"unpack", Path("a.cwz"), Path("out.bak")});
    ASSERT_EQ(unpack.Code, 0) << unpack.Err.toStdString();
    EXPECT_EQ(ReadAll(Path("out.bak")), data);
}

struct TFailureCase {
    const char* Label;
    QStringList Args;  // "@" stands for the test's folder
    int Code;
    const char* ErrContains;
};

// Names the case in test output instead of its bytes.
void PrintTo(const TFailureCase& c, std::ostream* os)
{
    *os << c.Label;
}

class CommandFailureTest : public testing::TestWithParam<TFailureCase> {};

TEST_P(CommandFailureTest, ExitsNonZeroWithAMessage)
{
    QTemporaryDir dir;
    // plain.bak is not a container. source.bak is packed into foreign.cwz, whose maker differs
    // from the usual one only in letter case.
    WriteAll(dir.filePath("plain.bak"), "not a container at all, but long enough? no.");
    WriteAll(dir.filePath("source.bak"), "data");
    TRKFileStamp foreign = MakeBackupStamp("001", "");
    // The maker check is case-sensitive, so info and unpack reject this container.
    foreign.Maker = "rv.qmxsoft.ltd.";
    ASSERT_TRUE(PackBackupFile(dir.filePath("source.bak"), dir.filePath("foreign.cwz"), foreign));
    QStringList args = GetParam().Args;
    // Each "@" becomes the folder path, so the case table holds no real paths.
    for (QString& arg : args)
        arg.replace("@", dir.path());

    const TCommandRun run = RunCommand(args);
    EXPECT_EQ(run.Code, GetParam().Code);
    EXPECT_TRUE(run.Err.contains(GetParam().ErrContains)) << run.Err.toStdString();
    // No failure may create out, including the pack into the missing folder @/out.
    EXPECT_FALSE(QFile::exists(dir.filePath("out"))) << "nothing written on failure";
}

// Exit code 2 marks usage errors: a missing or unknown verb, a missing or extra argument, or an
// unknown option. Code 1 marks file errors. unpack_extra_argument names a container that would be
// rejected, yet it gets 2, so arguments are checked before the file is read.
INSTANTIATE_TEST_SUITE_P(
    Failures, CommandFailureTest,
    testing::Values(
        TFailureCase {"no_verb", {}, 2, "usage"},
        TFailureCase {"unknown_verb", {"list"}, 2, "usage"},
        TFailureCase {"info_without_file", {"info"}, 2, "usage"},
        TFailureCase {"info_missing_file", {"info", "@/absent.cwz"}, 1, "does not exist"},
        TFailureCase {"info_not_a_container", {"info", "@/plain.bak"}, 1, "not a backup container"},
        TFailureCase {
            "info_case_different_marker", {"info", "@/foreign.cwz"}, 1, "not a backup container"},
        TFailureCase {"pack_without_code", {"pack", "@/source.bak", "@/out"}, 2, "usage"},
        TFailureCase {"pack_unknown_option",
                      {"pack", "@/source.bak", "@/out", "--code", "1", "--x"},
                      2,
                      "usage"},
        TFailureCase {"pack_missing_source",
                      {"pack", "@/absent.bak", "@/out", "--code", "1"},
                      1,
                      "does not exist"},
        TFailureCase {"pack_into_missing_folder",
                      {"pack", "@/source.bak", "@/out/a.cwz", "--code", "1"},
                      1,
                      "out/a.cwz"},
        TFailureCase {
            "unpack_missing_container", {"unpack", "@/absent.cwz", "@/out"}, 1, "does not exist"},
        TFailureCase {"unpack_not_a_container",
                      {"unpack", "@/plain.bak", "@/out"},
                      1,
                      "not a backup container"},
        TFailureCase {"unpack_case_different_marker",
                      {"unpack", "@/foreign.cwz", "@/out"},
                      1,
                      "not a backup container"},
        TFailureCase {
            "unpack_extra_argument", {"unpack", "@/foreign.cwz", "@/out", "x"}, 2, "usage"}),
    [](const testing::TestParamInfo<TFailureCase>& info) { return std::string(info.param.Label); });

}  // namespace
