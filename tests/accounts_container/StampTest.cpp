// The container header: field layout, byte-wise cuts in GBK, short headers and markers.
#include "ContainerFiles.h"

#include "accounts/RKFileStamp.h"
#include "common/Gbk.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

struct TFieldCase {
    const char* Label;
    QString Text;
    int Width;
    QByteArray ExpectedBytes;  // what the field holds in the file, before its zero padding
    QString ExpectedRead;
};

// Names the case in test output instead of its bytes.
void PrintTo(const TFieldCase& c, std::ostream* os)
{
    *os << c.Label;
}

QString Repeat(const QString& text, int times)
{
    return text.repeated(times);
}

class StampFieldTest : public testing::TestWithParam<TFieldCase> {};

TEST_P(StampFieldTest, WritesCutBytesAndReadsThemBack)
{
    const TFieldCase& c = GetParam();
    const int offset = 96;
    QByteArray header(StampHeaderSize, '\0');
    PutStampField(header, c.Text, c.Width, offset);

    EXPECT_EQ(header.mid(offset, c.ExpectedBytes.size()), c.ExpectedBytes);
    EXPECT_EQ(header.mid(offset + c.ExpectedBytes.size(), c.Width - c.ExpectedBytes.size()),
              QByteArray(c.Width - c.ExpectedBytes.size(), '\0'));
    EXPECT_EQ(header.left(offset), QByteArray(offset, '\0')) << "nothing before the field";
    EXPECT_EQ(header.mid(offset + c.Width), QByteArray(StampHeaderSize - offset - c.Width, '\0'))
        << "nothing after the field";
    EXPECT_EQ(GetStampField(header, c.Width, offset), c.ExpectedRead);
}

const QString Zhang = QString::fromUtf8("\xe8\xb4\xa6");  // 账, two bytes in GBK

INSTANTIATE_TEST_SUITE_P(
    Fields, StampFieldTest,
    testing::Values(TFieldCase {"short_ascii", "001", 32, "001", "001"},
                    TFieldCase {"empty", "", 32, "", ""},
                    TFieldCase {"exactly_full_has_no_terminator", Repeat("A", 32), 32,
                                QByteArray(32, 'A'), Repeat("A", 32)},
                    TFieldCase {"long_code_cut_at_width", Repeat("B", 40), 32, QByteArray(32, 'B'),
                                Repeat("B", 32)},
                    TFieldCase {"chinese_in_gbk", QString::fromUtf8("\xe7\xa4\xba\xe4\xbe\x8b"),
                                128, ToGbk(QString::fromUtf8("\xe7\xa4\xba\xe4\xbe\x8b")),
                                QString::fromUtf8("\xe7\xa4\xba\xe4\xbe\x8b")},
                    TFieldCase {"long_name_cut_between_characters", Repeat(Zhang, 70), 128,
                                ToGbk(Repeat(Zhang, 64)), Repeat(Zhang, 64)},
                    // The file keeps the lone first byte; reading drops the half character.
                    TFieldCase {"cut_splits_a_character", "A" + Repeat(Zhang, 70), 128,
                                ("A" + ToGbk(Repeat(Zhang, 70))).left(128),
                                "A" + Repeat(Zhang, 63)}),
    [](const testing::TestParamInfo<TFieldCase>& info) { return std::string(info.param.Label); });

TEST(StampTest, WholeHeaderPutsEachFieldAtItsOffset)
{
    TRKFileStamp stamp = MakeBackupStamp("A01", QString::fromUtf8("\xe7\xa4\xba\xe4\xbe\x8b"));
    stamp.Spare = "ignored?";
    const QByteArray header = EncodeFileStamp(stamp);
    ASSERT_EQ(header.size(), 512);
    EXPECT_EQ(header.left(32), QByteArray("RV.QMXSoft.Ltd.") + QByteArray(17, '\0'));
    EXPECT_EQ(header.mid(32, 32), QByteArray("QMXCaiWu") + QByteArray(24, '\0'));
    EXPECT_EQ(header.mid(64, 16), QByteArray("QMXDBFile") + QByteArray(7, '\0'));
    EXPECT_EQ(header.mid(80, 16), QByteArray("ignored?") + QByteArray(8, '\0'));
    EXPECT_EQ(header.mid(96, 32), QByteArray("A01") + QByteArray(29, '\0'));
    EXPECT_EQ(header.mid(128, 4), QByteArray("\xca\xbe\xc0\xfd"));  // 示例 in GBK
    EXPECT_EQ(header.mid(132), QByteArray(512 - 132, '\0'));

    const TRKFileStamp back = DecodeFileStamp(header);
    EXPECT_EQ(back.Maker, stamp.Maker);
    EXPECT_EQ(back.Product, stamp.Product);
    EXPECT_EQ(back.FileKind, stamp.FileKind);
    EXPECT_EQ(back.Spare, stamp.Spare);
    EXPECT_EQ(back.DBName, stamp.DBName);
    EXPECT_EQ(back.AccName, stamp.AccName);
}

TEST(StampTest, ShortHeaderReadsPresentFieldsAndEmptyRest)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("short.cwz");
    // Maker complete, Product cut after "QMX", nothing else.
    WriteAll(path, EncodeFileStamp(MakeBackupStamp("001", "name")).left(35));
    const TRKFileStamp stamp = ReadFileStamp(path);
    EXPECT_EQ(stamp.Maker, "RV.QMXSoft.Ltd.");
    EXPECT_EQ(stamp.Product, "QMX");
    EXPECT_EQ(stamp.FileKind, "");
    EXPECT_EQ(stamp.DBName, "");
    EXPECT_EQ(stamp.AccName, "");
    EXPECT_FALSE(IsBackupStamp(stamp));
}

TEST(StampTest, MissingFileGivesEmptyFieldsWithoutError)
{
    QTemporaryDir dir;
    QString error;
    const TRKFileStamp stamp = ReadFileStamp(dir.filePath("absent.cwz"), &error);
    EXPECT_TRUE(error.isEmpty());
    EXPECT_TRUE(stamp.Maker.isEmpty() && stamp.Product.isEmpty() && stamp.FileKind.isEmpty()
                && stamp.Spare.isEmpty() && stamp.DBName.isEmpty() && stamp.AccName.isEmpty());
}

struct TMarkerCase {
    const char* Maker;
    const char* Product;
    const char* FileKind;
    bool IsBackup;
};

// Names the case in test output instead of its bytes.
void PrintTo(const TMarkerCase& c, std::ostream* os)
{
    *os << c.Maker << ' ' << c.Product << ' ' << c.FileKind;
}

class MarkerTest : public testing::TestWithParam<TMarkerCase> {};

TEST_P(MarkerTest, OnlyExactMarkersMakeABackup)
{
    TRKFileStamp stamp;
    stamp.Maker = GetParam().Maker;
    stamp.Product = GetParam().Product;
    stamp.FileKind = GetParam().FileKind;
    stamp.DBName = "001";
    EXPECT_EQ(IsBackupStamp(DecodeFileStamp(EncodeFileStamp(stamp))), GetParam().IsBackup);
}

INSTANTIATE_TEST_SUITE_P(
    Markers, MarkerTest,
    testing::Values(TMarkerCase {"RV.QMXSoft.Ltd.", "QMXCaiWu", "QMXDBFile", true},
                    TMarkerCase {"rv.qmxsoft.ltd.", "QMXCaiWu", "QMXDBFile", false},
                    TMarkerCase {"RV.QMXSoft.Ltd.", "QMXCAIWU", "QMXDBFile", false},
                    TMarkerCase {"RV.QMXSoft.Ltd.", "QMXCaiWu", "qmxdbfile", false},
                    TMarkerCase {"RV.QMXSoft.Ltd", "QMXCaiWu", "QMXDBFile", false},
                    TMarkerCase {"RV.QMXSoft.Ltd.", "QMXCaiWu", "QMXDBFile2", false},
                    TMarkerCase {"", "", "", false}));

}  // namespace
