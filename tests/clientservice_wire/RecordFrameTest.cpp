/*
 * Tests FindRecord, which scans received bytes for the end of one encoded TSocketInfo record. It
 * reports Complete with the record's length, Incomplete while more bytes are needed, or Bad when
 * no record fits under a size cap. It also tests CanStartRecord, which judges whether the start of
 * a buffer could begin a record at all. The records come from TSocketInfo::Encode, so every case
 * follows its nine separator-terminated fields.
 */
#include "clientservice/RKSocket.h"
#include "clientservice/RecordFrame.h"

#include <QList>

#include <gtest/gtest.h>

namespace {

const QByteArray S = QByteArray(FieldSep, FieldSepSize);

// Builds a record with MsgType 2 and the given account name, so tests can vary its length.
QByteArray Record(const QByteArray& accName = "name")
{
    TSocketInfo r;
    r.MsgType = 2;
    r.DBName = "001";
    r.AccName = QString::fromLatin1(accName);
    return r.Encode();
}

TEST(RecordFrameTest, CompleteRecordEndsAtNinthSeparator)
{
    const QByteArray one = Record();
    const RecordFrame frame = FindRecord(one);
    EXPECT_EQ(frame.status, FrameStatus::Complete);
    EXPECT_EQ(frame.length, one.size());
}

TEST(RecordFrameTest, TwoRecordsInOneReadAreSeparate)
{
    const QByteArray first = Record("a");
    const QByteArray second = Record("bb");
    const QByteArray both = first + second;
    const RecordFrame frame = FindRecord(both);
    ASSERT_EQ(frame.status, FrameStatus::Complete);
    EXPECT_EQ(both.left(frame.length), first);
    // The search restarts after the first record's length, as a reader would after taking one
    // record from a buffer that holds two.
    const RecordFrame next = FindRecord(both.mid(frame.length));
    ASSERT_EQ(next.status, FrameStatus::Complete);
    EXPECT_EQ(both.mid(frame.length, next.length), second);
}

TEST(RecordFrameTest, EveryPrefixIsIncomplete)
{
    const QByteArray one = Record();
    // No proper prefix, down to the empty one, may count as Complete, since the ninth separator
    // ends only at the record's last byte.
    for (qsizetype n = 0; n < one.size(); ++n)
        EXPECT_EQ(FindRecord(one.left(n)).status, FrameStatus::Incomplete) << n;
}

TEST(RecordFrameTest, RecordsBeyondTheCapAreBad)
{
    const QByteArray one = Record();
    // The second argument is a cap. A record exactly the cap's length passes, and one byte over it
    // is Bad. Ten bytes with no record end under a cap of ten are Bad, while nine bytes under the
    // same cap may still grow into a record.
    EXPECT_EQ(FindRecord(one, one.size()).status, FrameStatus::Complete);
    EXPECT_EQ(FindRecord(one, one.size() - 1).status, FrameStatus::Bad);
    EXPECT_EQ(FindRecord(one.left(10), 10).status, FrameStatus::Bad);
    EXPECT_EQ(FindRecord(one.left(9), 10).status, FrameStatus::Incomplete);

    // Bytes with no separator reach the default cap and are Bad. A well-formed record whose
    // account name alone is the cap's size is Bad as well.
    const QByteArray flood(MaxRecordBytes, 'x');
    EXPECT_EQ(FindRecord(flood).status, FrameStatus::Bad);
    EXPECT_EQ(FindRecord(Record(QByteArray(MaxRecordBytes, 'y'))).status, FrameStatus::Bad);
}

TEST(RecordFrameTest, SeparatorSplitAcrossReadsIsFoundOnceWhole)
{
    const QByteArray one = Record();
    const QByteArray cut = one.left(one.size() - 1);  // ends with 0x0A alone
    EXPECT_EQ(FindRecord(cut).status, FrameStatus::Incomplete);
    // The missing second byte completes the separator, and with it the record.
    EXPECT_EQ(FindRecord(cut + "\x1A").status, FrameStatus::Complete);
}

TEST(RecordFrameTest, OnlyADecimalTypeCanStartARecord)
{
    struct Case {
        QByteArray bytes;
        bool canStart;
    };
    // The first field may be empty so far, signed, or up to eleven digits before a separator.
    // Twelve digits, a separator with nothing before it, letters or binary bytes rule a record
    // out.
    const QList<Case> cases = {
        {"", true},
        {"1", true},
        {"-12", true},
        {"+7" + S, true},
        {"2\x0A", true},  // the separator's first half has come
        {"12345678901" + S, true},
        {"123456789012", false},
        {S, false},
        {"abc" + S, false},
        {"1a", false},
        {"GET / HTTP/1.0", false},
        {QByteArray("\x00\xff", 2), false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CanStartRecord(c.bytes), c.canStart) << c.bytes.toStdString();
}

}  // namespace
