// Code page 936 both ways: plain ASCII, Chinese, and what GBK cannot hold.
#include "common/Gbk.h"

#include <gtest/gtest.h>

TEST(Gbk, TextsRoundTripAndWhatGbkLacksBecomesAMark)
{
    for (const QString& text : {QString(), QStringLiteral("127.0.0.1"), QStringLiteral("中文账套"),
                                QStringLiteral("a中b"), QString(QChar(0)) + QStringLiteral("x")})
        EXPECT_EQ(FromGbk(ToGbk(text)), text) << text.toStdString();
    EXPECT_EQ(ToGbk(QStringLiteral("中")), QByteArray("\xD6\xD0"));
    EXPECT_EQ(ToGbk(QStringLiteral("x😀é")), QByteArray("x?\xA8\xA6"));
    EXPECT_EQ(FromGbk(QByteArray("A\xFF")), QStringLiteral("A\uFFFD"));
    EXPECT_EQ(FromGbk(QByteArray("\xD6\xD0z")), QStringLiteral("中z"));
}
