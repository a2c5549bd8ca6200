// A container that does not read back from the disk as it was written never takes the
// target's name: the partial file goes and a container already there stays.
#include "BackupHome.h"

#include "accounts/AccountBackup.h"
#include "accounts/ContainerCodec.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

#include <cerrno>

namespace {

QByteArray Contents(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

struct Fault {
    const char* name;
    qint64 offset;  // the byte of the container the fault hits
    enum { Flip, Fail, Short } kind;
};

// Reads from the disk, then spoils what was read where the fault says.
TReadAtFn FaultyReader(const Fault& fault)
{
    return [fault](int fd, char* data, qint64 count, qint64 offset) -> qint64 {
        const bool hit = offset <= fault.offset && fault.offset < offset + count;
        if (hit && fault.kind == Fault::Fail) {
            errno = EIO;
            return -1;
        }
        if (hit && fault.kind == Fault::Short)
            return 0;
        const qint64 got = ReadAtFromDisk(fd, data, count, offset);
        if (hit && got > fault.offset - offset)
            data[fault.offset - offset] = char(data[fault.offset - offset] ^ 0x20);
        return got;
    };
}

TEST(ReadBack, AContainerThatReadsBackWrongLeavesTheOldOne)
{
    BackupHome home;
    home.addAccountSet(QStringLiteral("A"), QStringLiteral("甲"), QStringLiteral("one"));
    const QDir folder(home.backupFolder());
    const QString target = folder.filePath(QStringLiteral("A.cwz"));
    ASSERT_TRUE(BackupAccountSet(home.link(), QStringLiteral("A"), QStringLiteral("甲"), target));
    const QByteArray older = Contents(target);
    const QString plain = QDir(home.backupFolder()).filePath(QStringLiteral("A.mdk"));
    home.execute(QStringLiteral("master"),
                 QStringLiteral("backup database [QMXSM_A] to disk = '%1'").arg(plain));
    const QStringList filesBefore = folder.entryList(QDir::Files);

    const Fault faults[] = {
        {"stamp spoilt", 10, Fault::Flip},
        {"payload spoilt", PayloadOffset + 4 + 100, Fault::Flip},
        {"read fails", PayloadOffset + 4 + 100, Fault::Fail},
        {"file cut short", PayloadOffset + 4 + 100, Fault::Short},
    };
    for (const Fault& fault : faults) {
        const TTransferResult result = PackIntoPlace(
            plain, target, MakeBackupStamp(QStringLiteral("A"), {}), {}, FaultyReader(fault));
        EXPECT_EQ(result.Error, TTransferError::VerifyFailed) << fault.name;
        EXPECT_TRUE(result.Message.startsWith(QStringLiteral("备份文件校验失败：")))
            << fault.name << ": " << result.Message.toStdString();
        EXPECT_EQ(folder.entryList(QDir::Files), filesBefore) << fault.name;
        EXPECT_TRUE(Contents(target) == older) << fault.name;
    }

    // Read back as written, it takes the name.
    ASSERT_TRUE(PackIntoPlace(plain, target, MakeBackupStamp(QStringLiteral("A"), {})));
    EXPECT_EQ(folder.entryList(QDir::Files), filesBefore);
    EXPECT_TRUE(VerifyContainer(target));
    EXPECT_FALSE(Contents(target) == older);
}

}  // namespace
