/*
 * Tests the settings-file helpers inside a temporary program home. It covers where the server and
 * login ini files lie, reading and writing the server port and the stored password, and the
 * owner-only rights the login file gets. It also covers how unreadable or missing files are
 * treated. The fixture points the program home at a fresh TempHome before each test and clears it
 * afterwards, resetting EditionCode and IsServerMode, which tests change to pick a file name and a
 * default port. Warnings are caught through a Qt message handler to check what ReadSAPassword
 * logs.
 */
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QtGlobal>
#include <gtest/gtest.h>
#include <unistd.h>

#include "common/ConfigFiles.h"
#include "common/IniFile.h"
#include "common/ProgramHome.h"
#include "common/ProgramValues.h"
#include "TempHome.h"

namespace {

// Filled by captureWarning while it is installed; it is global, so tests clear it before use.
QStringList capturedWarnings;

// Keeps only warnings, so other log output does not change the count.
void captureWarning(QtMsgType type, const QMessageLogContext&, const QString& message)
{
    if (type == QtWarningMsg)
        capturedWarnings.append(message);
}

// Returns empty when the file cannot be opened, so a missing file reads like an empty one.
QByteArray readAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Rights are set after writing so that a test can make a file open to all, or to no one, as the
// case needs.
void writeFile(const QString& path, const QByteArray& bytes, QFileDevice::Permissions rights)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
    file.close();
    ASSERT_TRUE(QFile::setPermissions(path, rights));
}

// Both the owner and the user flags are listed, since Qt reports them separately and the tests
// mask out everything but these.
const QFileDevice::Permissions OwnerOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner
                                           | QFileDevice::ReadUser | QFileDevice::WriteUser;
const QFileDevice::Permissions OpenToAll
    = OwnerOnly | QFileDevice::ReadGroup | QFileDevice::ReadOther;

class ConfigFiles : public ::testing::Test {
protected:
    // Every path helper resolves inside the home set here, so tests never touch the real program
    // directory.
    void SetUp() override { SetProgramHome(home.path()); }
    void TearDown() override
    {
        SetProgramHome(QString());
        // Tests change these globals, and putting them back makes every test start from the same
        // values.
        EditionCode = 51;
        IsServerMode = true;
    }
    TempHome home;
};

TEST_F(ConfigFiles, PathsLieInTheProgramDirectory)
{
    EXPECT_EQ(GetExePath(), home.path() + QLatin1Char('/'));
    EXPECT_EQ(GetServerIniFile(), home.file(QStringLiteral("QMXCWSrv.ini")));

    struct Case {
        int edition;
        bool serverMode;
        QString loginFile;
    };
    // The login file's name depends on both EditionCode and IsServerMode, while the server file's
    // name is the same in every case.
    const Case cases[] = {
        {51, true, "QMXCMC.ini"},
        {1, true, "QMXSMC.ini"},
        {51, false, "QMXCM.ini"},
        {1, false, "QMXSM.ini"},
    };
    for (const Case& c : cases) {
        EditionCode = c.edition;
        IsServerMode = c.serverMode;
        EXPECT_EQ(GetClientIniFile(), home.file(c.loginFile)) << c.edition << c.serverMode;
        EXPECT_EQ(GetServerIniFile(), home.file(QStringLiteral("QMXCWSrv.ini")));
    }
}

TEST_F(ConfigFiles, PortReadsTheDefaultOfTheEditionUnlessAnIntegerIsStored)
{
    struct Case {
        int edition;
        const char* fileText;  // null: no server file
        int port;
    };
    // ServerPort must be a whole integer. Text, a trailing letter, an empty value or the key in
    // another section all give the edition's default. Section and key names match regardless of
    // case, and spaces around the equals sign and LF line ends are accepted.
    const Case cases[] = {
        {51, nullptr, 5198},
        {1, nullptr, 7813},
        {51, "[ServerInfo]\r\nServerPort=abc\r\n", 5198},
        {1, "[ServerInfo]\r\nServerPort=abc\r\n", 7813},
        {51, "[ServerInfo]\r\nServerPort=80x\r\n", 5198},
        {51, "[ServerInfo]\r\nServerPort=\r\n", 5198},
        {51, "[Other]\r\nServerPort=6000\r\n", 5198},
        {51, "[serverinfo]\nserverport = 6000\n", 6000},
    };
    for (const Case& c : cases) {
        EditionCode = c.edition;
        // Removing the file first keeps one from an earlier case out of a no-file case.
        QFile::remove(GetServerIniFile());
        if (c.fileText)
            writeFile(GetServerIniFile(), c.fileText, OpenToAll);
        EXPECT_EQ(ReadServerPort(), c.port) << (c.fileText ? c.fileText : "(no file)");
    }
}

TEST_F(ConfigFiles, WrittenPortIsReadBackAndHandEditsCount)
{
    ASSERT_TRUE(WriteServerPort(8000));
    EXPECT_EQ(ReadServerPort(), 8000);
    EXPECT_TRUE(readAll(GetServerIniFile()).contains("[ServerInfo]\r\nServerPort=8000"));

    // A hand-edited file's comment and other section must survive the port being rewritten.
    writeFile(GetServerIniFile(),
              "; by hand\r\n[ServerInfo]\r\nServerPort=9001\r\n[Keep]\r\nA=1\r\n", OpenToAll);
    EXPECT_EQ(ReadServerPort(), 9001);
    ASSERT_TRUE(WriteServerPort(7000));
    EXPECT_EQ(ReadServerPort(), 7000);
    const QByteArray text = readAll(GetServerIniFile());
    EXPECT_TRUE(text.contains("; by hand")) << text.constData();
    EXPECT_TRUE(text.contains("[Keep]\r\nA=1")) << text.constData();
}

TEST_F(ConfigFiles, PasswordSurvivesTheRoundTrip)
{
    EXPECT_TRUE(ReadSAPassword().isEmpty());  // no login file yet
    // Characters special to ini syntax, quotes, spaces at the ends, a section header and a long
    // value must all read back unchanged.
    const QString passwords[] = {
        "simple",
        "",
        "密码中文",
        "a;b=c#d",
        "a,b",
        "@at",
        "100%",
        "\"quoted\"",
        "'single'",
        " spaced ",
        "[LoginInfo]",
        "back\\slash",
        QString(128, QLatin1Char('x')),
    };
    for (const QString& password : passwords) {
        ASSERT_TRUE(WriteSAPassword(password)) << password.toStdString();
        EXPECT_EQ(ReadSAPassword(), password);
    }
    // Writing the server file must leave the last stored password as it was.
    ASSERT_TRUE(WriteServerPort(8000));  // the other file is not touched by the login file
    EXPECT_EQ(ReadSAPassword(), QString(128, QLatin1Char('x')));
}

TEST_F(ConfigFiles, PasswordWithALineBreakIsRefusedAndTheFileKept)
{
    ASSERT_TRUE(WriteSAPassword(QStringLiteral("before")));
    // Both LF and a lone CR are refused, and the earlier password stays in the file.
    EXPECT_FALSE(WriteSAPassword(QStringLiteral("one\ntwo")));
    EXPECT_FALSE(WriteSAPassword(QStringLiteral("one\rServerPort=1")));
    EXPECT_EQ(ReadSAPassword(), QStringLiteral("before"));
}

TEST_F(ConfigFiles, LoginFileIsForItsOwnerOnly)
{
    ASSERT_TRUE(WriteSAPassword(QStringLiteral("pw")));
    // Any right beyond owner read and write counts as exposure, so the mask must leave nothing.
    EXPECT_EQ(QFileInfo(GetClientIniFile()).permissions() & ~OwnerOnly, 0);
    EXPECT_FALSE(LoginFileExposed());

    // Rewriting a file that is open to all narrows its rights again and keeps its other sections.
    writeFile(GetClientIniFile(), "[LoginInfo]\r\nSAPassword=old\r\n[Other]\r\nX=1\r\n", OpenToAll);
    EXPECT_TRUE(LoginFileExposed());
    ASSERT_TRUE(WriteSAPassword(QStringLiteral("new")));
    EXPECT_EQ(QFileInfo(GetClientIniFile()).permissions() & ~OwnerOnly, 0);
    EXPECT_FALSE(LoginFileExposed());
    EXPECT_TRUE(readAll(GetClientIniFile()).contains("[Other]\r\nX=1"));
}

TEST_F(ConfigFiles, ExposedLoginFileWarnsWithoutThePassword)
{
    const QByteArray secret = "Tr0ub4dor&3";
    writeFile(GetClientIniFile(), "[LoginInfo]\r\nSAPassword=" + secret + "\r\n", OpenToAll);
    capturedWarnings.clear();
    // The handler is swapped only around this read, so every warning counted comes from
    // ReadSAPassword.
    const QtMessageHandler previous = qInstallMessageHandler(captureWarning);
    const QString password = ReadSAPassword();
    qInstallMessageHandler(previous);

    EXPECT_EQ(password, QString::fromLatin1(secret));
    ASSERT_EQ(capturedWarnings.size(), 1);
    // The warning must neither contain the password nor span more than one line.
    EXPECT_FALSE(capturedWarnings.first().contains(QString::fromLatin1(secret)));
    EXPECT_FALSE(capturedWarnings.first().contains(QLatin1Char('\n')));

    // Once the rights are owner-only, a read logs nothing.
    QFile::setPermissions(GetClientIniFile(), OwnerOnly);
    capturedWarnings.clear();
    qInstallMessageHandler(captureWarning);
    ReadSAPassword();
    qInstallMessageHandler(previous);
    EXPECT_TRUE(capturedWarnings.isEmpty());
}

TEST_F(ConfigFiles, FileThatIsThereButCannotBeReadIsNamedWithItsReason)
{
    EXPECT_TRUE(UnreadableSettingsFiles().isEmpty());  // missing files keep their defaults
    const QString files[] = {GetServerIniFile(), GetClientIniFile()};
    for (const QString& path : files) {
        // A link to itself cannot be opened, even by root; a link that leads nowhere neither.
        const QString targets[] = {path, home.file(QStringLiteral("gone.ini"))};
        for (const QString& target : targets) {
            ASSERT_TRUE(QFile::link(target, path));
            const QStringList problems = UnreadableSettingsFiles();
            ASSERT_EQ(problems.size(), 1) << path.toStdString();
            EXPECT_TRUE(problems.first().startsWith(QStringLiteral("cannot read the settings file ")
                                                    + path + QStringLiteral(": ")))
                << problems.first().toStdString();
            EXPECT_FALSE(problems.first().endsWith(QStringLiteral(": ")));
            EXPECT_FALSE(
                WriteIniValue(path, QStringLiteral("S"), QStringLiteral("K"), QStringLiteral("v")));
            // A write through the link must fail without creating the file the link points to.
            EXPECT_FALSE(QFileInfo::exists(target));
            ASSERT_TRUE(QFile::remove(path));
        }
    }
    // A folder holds no settings: as if missing.
    ASSERT_TRUE(QDir().mkdir(GetServerIniFile()));
    EXPECT_TRUE(UnreadableSettingsFiles().isEmpty());
}

TEST_F(ConfigFiles, FileWithoutReadRightsIsNeitherReadAsDefaultsNorOverwritten)
{
    if (geteuid() == 0)
        GTEST_SKIP() << "root reads every file";
    // With no rights at all, the file is reported and a port write is refused instead of replacing
    // it; once the file is readable again, its value is intact.
    writeFile(GetServerIniFile(), "[ServerInfo]\r\nAllowedClients=10.0.0.5\r\n", {});
    EXPECT_EQ(UnreadableSettingsFiles().size(), 1);
    EXPECT_FALSE(WriteServerPort(8000));
    QFile::setPermissions(GetServerIniFile(), OwnerOnly);
    EXPECT_EQ(ReadAllowedClients(), QStringLiteral("10.0.0.5"));
}

TEST_F(ConfigFiles, MissingServerFileIsWrittenWithEveryDefaultForItsOwner)
{
    struct Case {
        int edition;
        QByteArray port;
    };
    // Each edition writes its own default port as the first key under ServerInfo.
    const Case cases[] = {{51, "ServerPort=5198"}, {1, "ServerPort=7813"}};
    for (const Case& c : cases) {
        EditionCode = c.edition;
        QFile::remove(GetServerIniFile());
        ASSERT_TRUE(WriteServerIniDefaultsIfMissing());
        const QByteArray text = readAll(GetServerIniFile());
        EXPECT_TRUE(text.startsWith("[ServerInfo]\r\n" + c.port)) << text.constData();
        // Every entry of ServerIniDefaults must appear with its value and its section.
        for (const ServerIniDefault& entry : ServerIniDefaults()) {
            EXPECT_TRUE(text.contains(entry.key.toUtf8() + '=' + entry.value.toUtf8()))
                << entry.key.toStdString();
            EXPECT_TRUE(text.contains('[' + entry.section.toUtf8() + ']'));
        }
        EXPECT_EQ(QFileInfo(GetServerIniFile()).permissions() & ~OwnerOnly, 0);
        EXPECT_EQ(ReadServerPort(), DefaultServerPort());
    }

    // An existing file, even one lacking most defaults, is left byte for byte as it was.
    writeFile(GetServerIniFile(), "[ServerInfo]\nServerPort=6000\n", OpenToAll);
    ASSERT_TRUE(WriteServerIniDefaultsIfMissing());
    EXPECT_EQ(readAll(GetServerIniFile()), "[ServerInfo]\nServerPort=6000\n");
}

// A trailing slash is dropped from the home that is set, and an empty home falls back to the
// application's directory.
TEST(ProgramHomeTest, IsAbsoluteWithoutTrailingSeparator)
{
    TempHome home;
    SetProgramHome(home.path() + QStringLiteral("/"));
    EXPECT_EQ(ProgramHome(), home.path());
    SetProgramHome(QString());
    EXPECT_EQ(ProgramHome(), QCoreApplication::applicationDirPath());
}

}  // namespace
