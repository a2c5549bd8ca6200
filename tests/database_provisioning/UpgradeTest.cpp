/*
 * Tests how the template database QMXSMPack is upgraded from the version recorded in the account
 * list. UpgradeHome provisions a home, marks the template with a table that a restore would
 * remove, and replaces the DBVersion rows with the given versions keyed from 1. templateRestored
 * then tells whether UpgradePackDatabase restored the template, and GetPackVersion reads back the
 * version recorded.
 */
#include "ProvisionHome.h"
#include "database/Provisioning.h"

#include <QFile>
#include <gtest/gtest.h>

namespace {

const QString PackMarker
    = QStringLiteral("select count(*) from sysobjects where name='UpgradeMarker'");

// A provisioned home whose account list records exactly the given template versions, with a
// marker table in the template that a restore would remove.
class UpgradeHome : public ProvisionHome {
public:
    explicit UpgradeHome(const QStringList& versions)
    {
        EXPECT_TRUE(ProvisionSystemDatabases(link()));
        link().UserDB().close();
        execute(QStringLiteral("QMXSMPack"), QStringLiteral("create table UpgradeMarker(x int)"));
        execute(QStringLiteral("QMXSMAccList"), QStringLiteral("delete from DBVersion"));
        int key = 1;
        for (const QString& version : versions)
            execute(
                QStringLiteral("QMXSMAccList"),
                QStringLiteral("insert into DBVersion(KeyID,Version,ReleaseDate) values(%1,'%2',"
                               "getdate())")
                    .arg(key++)
                    .arg(version));
        // Drops the provisioning prompts so each test sees only its own.
        prompter().clear();
    }
    // The marker table is gone only when the template was restored from its backup.
    bool templateRestored() const { return scalar(QStringLiteral("QMXSMPack"), PackMarker) == 0; }
};

}  // namespace

TEST(PackVersion, HighestPkvRowOrTheDefault)
{
    struct Case {
        QStringList versions;
        QString expected;
    };
    // Only PKV rows count and the highest wins. With none, the default PKV090101 comes back, and
    // ZZZ is ignored though higher in text order.
    const Case cases[] = {
        {{}, QStringLiteral("PKV090101")},
        {{QStringLiteral("V2.293"), QStringLiteral("ZZZ")}, QStringLiteral("PKV090101")},
        {{QStringLiteral("PKV120101"), QStringLiteral("PKV130601"), QStringLiteral("ZZZ")},
         QStringLiteral("PKV130601")},
    };
    UpgradeHome h {QStringList {}};
    for (const Case& c : cases) {
        h.execute(QStringLiteral("QMXSMAccList"), QStringLiteral("delete from DBVersion"));
        int key = 1;
        for (const QString& version : c.versions)
            h.execute(QStringLiteral("QMXSMAccList"),
                      QStringLiteral("insert into DBVersion(KeyID,Version,ReleaseDate) "
                                     "values(%1,'%2',getdate())")
                          .arg(key++)
                          .arg(version));
        EXPECT_EQ(GetPackVersion(h.link()), c.expected) << c.versions.join(',').toStdString();
    }
}

TEST(PackUpgrade, OlderTemplateIsRestoredAndRecorded)
{
    UpgradeHome h(QStringList {QStringLiteral("PKV130601")});

    UpgradePackDatabase(h.link());

    EXPECT_TRUE(h.templateRestored());
    EXPECT_EQ(GetPackVersion(h.link()), PackVersion);
    // The new version is recorded under the next key after the one existing row, 2.
    EXPECT_EQ(h.scalar(QStringLiteral("QMXSMAccList"),
                       QStringLiteral("select KeyID from DBVersion where Version='PKV140101'")),
              2);
    EXPECT_TRUE(h.prompter().calls().isEmpty());
    // Back on the account list: unqualified statements reach it.
    EXPECT_NO_THROW(h.link().AccListDB().query(QStringLiteral("select count(*) from AccList")));

    // Once recorded, the next start leaves the template alone.
    h.execute(QStringLiteral("QMXSMPack"), QStringLiteral("create table UpgradeMarker(x int)"));
    // The marker is created again, and this time no restore removes it.
    UpgradePackDatabase(h.link());
    EXPECT_FALSE(h.templateRestored());
}

TEST(PackUpgrade, CurrentOrNewerTemplateIsLeftAlone)
{
    // Versions equal to or above PKV140101 add no DBVersion row and keep the marker.
    for (const QString& version : {QStringLiteral("PKV140101"), QStringLiteral("PKV150101")}) {
        SCOPED_TRACE(version.toStdString());
        UpgradeHome h(QStringList {version});
        UpgradePackDatabase(h.link());
        EXPECT_FALSE(h.templateRestored());
        EXPECT_EQ(h.scalar(QStringLiteral("QMXSMAccList"),
                           QStringLiteral("select count(*) from DBVersion")),
                  1);
        EXPECT_TRUE(h.prompter().calls().isEmpty());
    }
}

TEST(PackUpgrade, MissingTemplateBackupIsReported)
{
    UpgradeHome h(QStringList {QStringLiteral("PKV130601")});
    ASSERT_TRUE(QFile::remove(h.home().file(QStringLiteral("QMXSMPack.mdk"))));

    UpgradePackDatabase(h.link());

    // The missing-file message is the only prompt, and the older version stays recorded.
    EXPECT_EQ(h.prompter().texts(),
              QStringList {QStringLiteral(
                  "您的安装目录下缺少文件：\"QMXSMPack.mdk\"，请重新安装后再运行本软件。")});
    EXPECT_FALSE(h.templateRestored());
    EXPECT_EQ(GetPackVersion(h.link()), QStringLiteral("PKV130601"));
}
