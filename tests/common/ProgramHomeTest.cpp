#include "common/ProgramHome.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

struct HomeGuard {
    ~HomeGuard() { SetProgramHome(QString()); }
};

TEST(ShippedFilePath, TheProgramDirectoryFirstAndNamedEvenWhenMissing)
{
    QTemporaryDir home;
    HomeGuard guard;
    SetProgramHome(home.path());
    const QString name = QStringLiteral("QMXSMNothing.mdk");
    EXPECT_EQ(ShippedFilePath(name), home.path() + QLatin1Char('/') + name);

    QFile file(home.path() + QLatin1Char('/') + name);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    EXPECT_EQ(ShippedFilePath(name), file.fileName());
}

}  // namespace
