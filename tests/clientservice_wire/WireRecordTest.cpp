/*
 * Tests TSocketInfo's text wire format. Encode writes nine fields, each followed by FieldSep:
 * three integers, then six texts in GBK, with empty texts written as null. Decode reads them back;
 * when fewer than nine fields come, it returns TooFewFields and leaves the record untouched.
 * GetMsgType reads only the first field. HandshakeReplyHead and AppendCarriedFields together must
 * give the same bytes as decoding a received record, changing its first four fields and encoding
 * it again.
 */
#include "clientservice/RKSocket.h"

#include <QList>

#include <gtest/gtest.h>

namespace {

const QByteArray S = QByteArray(FieldSep, FieldSepSize);

// Appends FieldSep after every field, the last one included, as Encode does.
QByteArray Join(const QList<QByteArray>& fields)
{
    QByteArray out;
    for (const QByteArray& f : fields)
        out += f + S;
    return out;
}

// Every field differs from a new record's, so a test can see whether Decode overwrote it or kept
// it.
TSocketInfo Filled()
{
    TSocketInfo r;
    r.MsgType = 7;
    r.Param1 = 8;
    r.Param2 = 9;
    r.DBPassword = "p";
    r.DBName = "d";
    r.AccName = "a";
    r.LoginUser = "u";
    r.Reserved1 = "r1";
    r.Reserved2 = "r2";
    return r;
}

void ExpectSame(const TSocketInfo& a, const TSocketInfo& b)
{
    EXPECT_EQ(a.MsgType, b.MsgType);
    EXPECT_EQ(a.Param1, b.Param1);
    EXPECT_EQ(a.Param2, b.Param2);
    EXPECT_EQ(a.DBPassword, b.DBPassword);
    EXPECT_EQ(a.DBName, b.DBName);
    EXPECT_EQ(a.AccName, b.AccName);
    EXPECT_EQ(a.LoginUser, b.LoginUser);
    EXPECT_EQ(a.Reserved1, b.Reserved1);
    EXPECT_EQ(a.Reserved2, b.Reserved2);
}

TEST(WireRecordTest, NewRecordEncodesAsZerosAndNulls)
{
    // A default record has zero integers and empty texts, and each empty text is written as the
    // word null.
    const QByteArray text = TSocketInfo().Encode();
    EXPECT_EQ(text, Join({"0", "0", "0", "null", "null", "null", "null", "null", "null"}));
    EXPECT_EQ(text.count(S), 9);

    // Decoding that text into a filled record must reset every field, which shows that null
    // decodes to an empty text.
    TSocketInfo back = Filled();
    ASSERT_EQ(back.Decode(text), DecodeResult::Decoded);
    ExpectSame(back, TSocketInfo());
}

TEST(WireRecordTest, LoginNoticeExample)
{
    TSocketInfo r;
    r.MsgType = 2;
    r.DBName = "001";
    EXPECT_EQ(r.Encode(), Join({"2", "0", "0", "null", "001", "null", "null", "null", "null"}));
}

TEST(WireRecordTest, RoundTripKeepsEveryField)
{
    TSocketInfo r;
    // The extreme int values, a quote and Chinese text check that neither sign, range nor GBK
    // conversion loses anything on the way.
    r.MsgType = -2147483647 - 1;
    r.Param1 = 2147483647;
    r.Param2 = -5;
    r.DBPassword = "pa'ss";
    r.DBName = "001";
    r.AccName = QStringLiteral("测试账套");
    r.LoginUser = QStringLiteral("系统管理员");
    r.Reserved1 = "x y";
    r.Reserved2 = "--";
    TSocketInfo back;
    ASSERT_EQ(back.Decode(r.Encode()), DecodeResult::Decoded);
    ExpectSame(back, r);
}

TEST(WireRecordTest, TextTravelsAsGbk)
{
    TSocketInfo r;
    r.AccName = QStringLiteral("测试");
    // The text field travels as GBK bytes between separators, not as UTF-8.
    EXPECT_TRUE(r.Encode().contains(S + QByteArray("\xB2\xE2\xCA\xD4") + S));

    TSocketInfo back;
    ASSERT_EQ(back.Decode(
                  Join({"2", "0", "0", "null", "001", "\xD5\xCB\xCC\xD7", "null", "null", "null"})),
              DecodeResult::Decoded);
    EXPECT_EQ(back.AccName, QStringLiteral("账套"));
}

TEST(WireRecordTest, TextGbkCannotHoldBecomesPlaceholders)
{
    TSocketInfo r;
    r.AccName = QStringLiteral("a\U0001F600b");  // one character outside GBK: one '?'
    EXPECT_TRUE(r.Encode().contains(S + "a?b" + S));

    TSocketInfo back;
    // An incomplete final character or an invalid byte decodes to U+FFFD; the record as a whole
    // still decodes.
    ASSERT_EQ(
        back.Decode(Join({"2", "0", "0", "null", "\xB2\xE2\xCA", "a\xFF", "null", "null", "null"})),
        DecodeResult::Decoded);
    EXPECT_EQ(back.DBName, QStringLiteral("测\uFFFD"));
    EXPECT_EQ(back.AccName, QStringLiteral("a\uFFFD"));
}

TEST(WireRecordTest, NullInAnyCaseIsEmpty)
{
    TSocketInfo r = Filled();
    // Only the exact word null, in any letter case, means empty. With anything around it, even a
    // leading space, the text is kept as it is. Re-encoding writes the empty fields back as
    // lowercase null.
    ASSERT_EQ(r.Decode(Join({"1", "0", "0", "NULL", "Null", "nUlL", "null", "nullx", " null"})),
              DecodeResult::Decoded);
    EXPECT_EQ(r.DBPassword, "");
    EXPECT_EQ(r.DBName, "");
    EXPECT_EQ(r.AccName, "");
    EXPECT_EQ(r.LoginUser, "");
    EXPECT_EQ(r.Reserved1, "nullx");
    EXPECT_EQ(r.Reserved2, " null");
    EXPECT_EQ(r.Encode(), Join({"1", "0", "0", "null", "null", "null", "null", "nullx", " null"}));
}

TEST(WireRecordTest, EightSeparatorsWithoutTrailingOneDecode)
{
    TSocketInfo r;
    // Eight separators are enough: the ninth field may run to the end of the text without one.
    QByteArray text = Join({"2", "3", "4", "p", "d", "a", "u", "r1"}) + "r2";
    ASSERT_EQ(text.count(S), 8);
    ASSERT_EQ(r.Decode(text), DecodeResult::Decoded);
    EXPECT_EQ(r.MsgType, 2);
    EXPECT_EQ(r.Reserved1, "r1");
    EXPECT_EQ(r.Reserved2, "r2");
}

TEST(WireRecordTest, TooFewFieldsLeaveRecordUnchanged)
{
    // Fewer than eight separators is too few, whatever text follows the last one.
    const QList<QByteArray> shortTexts = {
        "",
        "1",
        Join({"1", "0", "0", "p", "d", "a", "u"}),  // seven separators: eight fields
        Join({"1", "0", "0", "p", "d", "a", "u"}) + "r1",
        QByteArray("1\n0\n0\n0\n0\n0\n0\n0\n0\n"),  // LF alone is no separator
    };
    for (const QByteArray& text : shortTexts) {
        TSocketInfo r = Filled();
        EXPECT_EQ(r.Decode(text), DecodeResult::TooFewFields) << text.toHex().constData();
        ExpectSame(r, Filled());
    }
    // ShortRecordText and ShortRecordCaption return fixed strings that go with a short record.
    EXPECT_EQ(ShortRecordText(), QStringLiteral("接收的信息不正确！"));
    EXPECT_EQ(ShortRecordCaption(), QStringLiteral("内部错"));
}

TEST(WireRecordTest, SeparatorInsideValueShiftsFields)
{
    TSocketInfo r;
    r.MsgType = 2;
    // Encode does not escape FieldSep inside a value. The embedded separator therefore splits
    // DBName in two, and every later field moves one place right.
    r.DBName = "00" + QString::fromLatin1(S) + "1";
    r.AccName = "name";
    TSocketInfo back;
    ASSERT_EQ(back.Decode(r.Encode()), DecodeResult::Decoded);
    EXPECT_EQ(back.DBName, "00");
    EXPECT_EQ(back.AccName, "1");
    EXPECT_EQ(back.LoginUser, "name");
    EXPECT_EQ(back.Reserved2, "");  // the last "null" moved to a tenth field and was dropped
}

TEST(WireRecordTest, ExtraFieldsAreIgnored)
{
    TSocketInfo r;
    // Fields past the ninth are dropped; Reserved2 takes the ninth field, here f.
    ASSERT_EQ(r.Decode(Join({"1", "2", "3", "a", "b", "c", "d", "e", "f", "g", "h"})),
              DecodeResult::Decoded);
    EXPECT_EQ(r.MsgType, 1);
    EXPECT_EQ(r.Reserved2, "f");
}

struct IntCase {
    QByteArray msgType, param1, param2;
    qint32 expectedType, expected1, expected2;
};

TEST(WireRecordTest, IntegersFallBackToTheirDefaults)
{
    // A value counts only if it is an optional sign and decimal digits, with no spaces, that fit
    // in 32 bits. Otherwise MsgType becomes -1, Param1 becomes 0 and Param2 becomes 1. For
    // example, 2147483648 overflows, so Param2 falls back to 1, while 0012 reads as 12.
    const QList<IntCase> cases = {
        {"abc", "x", "", -1, 0, 1},
        {"null", "NULL", "null", -1, 0, 1},
        {"", "-", "+", -1, 0, 1},
        {"-5", "+7", "0012", -5, 7, 12},
        {"2147483647", "-2147483648", "2147483648", 2147483647, -2147483647 - 1, 1},
        {"99999999999999999999", "1.5", "0x10", -1, 0, 1},
        {" 2", "3 ", "1e3", -1, 0, 1},
    };
    for (const IntCase& c : cases) {
        TSocketInfo r;
        ASSERT_EQ(r.Decode(Join({c.msgType, c.param1, c.param2, "", "", "", "", "", ""})),
                  DecodeResult::Decoded);
        EXPECT_EQ(r.MsgType, c.expectedType) << c.msgType.constData();
        EXPECT_EQ(r.Param1, c.expected1) << c.param1.constData();
        EXPECT_EQ(r.Param2, c.expected2) << c.param2.constData();
    }
}

TEST(WireRecordTest, MessageTypeOfReceivedText)
{
    // GetMsgType parses the text before the first separator, or the whole text when there is none,
    // with the same rule and the same -1 fallback. A newline is not a separator, so 1\n2 is not a
    // number.
    const QList<QPair<QByteArray, qint32>> cases = {
        {"", -1},
        {"null", -1},
        {"abc", -1},
        {"2" + S, 2},
        {"2", 2},
        {TSocketInfo().Encode(), 0},
        {"-3" + S + "x", -3},
        {S + "2" + S, -1},
        {"1\n2", -1},
        {"12" + S + "1" + S, 12},
    };
    for (const auto& [text, expected] : cases)
        EXPECT_EQ(GetMsgType(text), expected) << text.toHex().constData();
}

TEST(WireRecordTest, FieldsLeftAloneGoBackAsTheirWireBytes)
{
    // Decode keeps each text field's received bytes, so fields the program does not assign are
    // sent back byte for byte, even when they are not valid GBK. A null in any case is still
    // written as lowercase null.
    const QByteArray notGbk("\x81\x20\xff", 3);
    const QByteArray chinese("\xd5\xcb", 2);  // 账 in GBK
    const QByteArray sent = Join({"1", "0", "0", "pw", chinese, "a", "u", notGbk, "NULL"});
    TSocketInfo r;
    ASSERT_EQ(r.Decode(sent), DecodeResult::Decoded);
    r.DBPassword = QStringLiteral("secret");
    EXPECT_EQ(r.Encode(), Join({"1", "0", "0", "secret", chinese, "a", "u", notGbk, "null"}));

    r.Reserved1 = QStringLiteral("changed");  // a field the program sets is encoded anew
    EXPECT_EQ(r.Encode(), Join({"1", "0", "0", "secret", chinese, "a", "u", "changed", "null"}));
}

// The service answers a handshake without building a record; the bytes must be those of the
// record's own decode and encode.
TEST(WireRecordTest, HandshakeReplyMatchesTheRecordsOwnEncoding)
{
    const QByteArray notGbk("\x81\x20\xff", 3);
    const QByteArray chinese("\xd5\xcb", 2);
    const QList<QByteArray> received = {
        Join({"1", "0", "0", "pw", chinese, "a", "u", notGbk, "NULL"}),
        Join({"1", "5", "x", "null", "", "Null", "nULL", "", "r2"}),
        Join({"1", "0", "0", "p", "d", "a", "u", "r1", "r2", "extra", "more"}),
        Join({"1", "0", "0", "p", "d", "a", "u", "r1"}) + "tail",
        Join({"1", "0", "0", "p", "d", "a", "u", "r1"}),
        Join({"1", "0", "0", "p", "d", "a", "u"}),
        "1",
        "",
        Join({"1", "0", "0", "p", "d" + S + "d2", "a", "u", "r1", "r2"}),
    };
    // Both an empty password and a non-ASCII one with a quote are tried. The inputs include too
    // few fields, extra fields, a missing last separator and a separator inside a value.
    for (const QString& password : {QString(), QStringLiteral("秘密'pw")}) {
        const QByteArray head = HandshakeReplyHead(7, -8, password);
        for (const QByteArray& text : received) {
            TSocketInfo r;
            // The result is ignored: with too few fields the record keeps its defaults, and the
            // reply must still match it.
            r.Decode(text);
            r.MsgType = 1;
            r.Param1 = 7;
            r.Param2 = -8;
            r.DBPassword = password;
            // The head carries the four fields the reply changes; AppendCarriedFields adds the
            // rest from the received text the way Encode would write them.
            QByteArray reply = head;
            AppendCarriedFields(reply, text);
            EXPECT_EQ(reply, r.Encode()) << text.toHex().constData();
        }
    }
}

}  // namespace
