// Damaged containers fail clearly and leave neither a target file nor a temporary one.
#include "ContainerFiles.h"

#include "accounts/ContainerCodec.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>

namespace {

using TDamage = std::function<void(QByteArray&)>;

struct TDamageCase {
    const char* Label;
    TDamage Damage;
};

// Names the case in test output instead of its bytes.
void PrintTo(const TDamageCase& c, std::ostream* os)
{
    *os << c.Label;
}

void SetSizeField(QByteArray& container, qint32 size)
{
    for (int i = 0; i < 4; ++i)
        container[512 + i] = char((quint32(size) >> (8 * i)) & 0xFF);
}

const TDamageCase DamageCases[] = {
    {"byte_flipped_in_the_middle",
     [](QByteArray& c) { c[c.size() / 2] = char(c[c.size() / 2] ^ 0x5A); }},
    {"byte_flipped_in_the_checksum",
     [](QByteArray& c) { c[c.size() - 2] = char(c[c.size() - 2] ^ 1); }},
    {"last_byte_cut", [](QByteArray& c) { c.chop(1); }},
    {"cut_in_half", [](QByteArray& c) { c.truncate(c.size() / 2); }},
    {"only_the_size_left", [](QByteArray& c) { c.truncate(516); }},
    {"size_field_cut", [](QByteArray& c) { c.truncate(514); }},
    {"header_only", [](QByteArray& c) { c.truncate(512); }},
    {"size_one_too_large", [](QByteArray& c) { SetSizeField(c, 200001); }},
    {"size_one_too_small", [](QByteArray& c) { SetSizeField(c, 199999); }},
    {"size_negative", [](QByteArray& c) { SetSizeField(c, -1); }},
    {"payload_not_zlib", [](QByteArray& c) { c.replace(516, 2, "PK"); }},
    {"preset_dictionary_flag", [](QByteArray& c) { c.replace(516, 2, "\x78\xbb"); }},
};

class DamageTest : public testing::TestWithParam<TDamageCase> {
protected:
    void SetUp() override
    {
        WriteAll(dir_.filePath("source.bak"), TextLikeData(200000));
        ASSERT_TRUE(PackBackupFile(dir_.filePath("source.bak"), dir_.filePath("a.cwz"),
                                   MakeBackupStamp("001", "")));
        QFile::remove(dir_.filePath("source.bak"));
        QByteArray container = ReadAll(dir_.filePath("a.cwz"));
        GetParam().Damage(container);
        WriteAll(dir_.filePath("a.cwz"), container);
    }
    QTemporaryDir dir_;
};

TEST_P(DamageTest, FailsAndWritesNoTarget)
{
    const TContainerResult result
        = UnpackBackupFile(dir_.filePath("a.cwz"), dir_.filePath("out.bak"));
    EXPECT_EQ(result.Outcome, TContainerOutcome::Failed);
    EXPECT_FALSE(result.Error.isEmpty());
    EXPECT_EQ(FilesIn(dir_.path()), QStringList({"a.cwz"}));
}

TEST_P(DamageTest, LeavesAnExistingTargetUntouched)
{
    WriteAll(dir_.filePath("out.bak"), "previous");
    EXPECT_FALSE(UnpackBackupFile(dir_.filePath("a.cwz"), dir_.filePath("out.bak")));
    EXPECT_EQ(ReadAll(dir_.filePath("out.bak")), "previous");
    EXPECT_EQ(FilesIn(dir_.path()), QStringList({"a.cwz", "out.bak"}));
}

INSTANTIATE_TEST_SUITE_P(Damages, DamageTest, testing::ValuesIn(DamageCases),
                         [](const testing::TestParamInfo<TDamageCase>& info) {
                             return std::string(info.param.Label);
                         });

TEST(DamagedBufferTest, DecompressStreamRefusesBadBuffersAndKeepsThem)
{
    QByteArray good = TextLikeData(50000);
    ASSERT_TRUE(CompressStream(good));
    QByteArray flipped = good;
    flipped[flipped.size() / 2] = char(flipped[flipped.size() / 2] ^ 0x21);
    const QByteArray cases[] = {QByteArray(), QByteArray("\x01\x00", 2),
                                good.left(4), good.left(good.size() - 1),
                                flipped,      QByteArray("\xff\xff\xff\xff", 4) + good.mid(4)};
    for (const QByteArray& bad : cases) {
        QByteArray buffer = bad;
        QString error;
        EXPECT_FALSE(DecompressStream(buffer, &error)) << bad.size();
        EXPECT_FALSE(error.isEmpty());
        EXPECT_EQ(buffer, bad);
    }
}

}  // namespace
