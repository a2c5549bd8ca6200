/*
 * Tests how ClientAllowList turns a settings text into a rule for which peers may connect. Parse
 * is called once per text, and AllowsEveryone, Invalid and Allows then read the parsed result.
 * Blank text allows all, while a text whose entries are all mistakes allows nothing.
 */
#include "clientservice/AllowList.h"

#include <gtest/gtest.h>

namespace {

TEST(AllowListTest, EmptyListAllowsEveryone)
{
    // Null, whitespace-only and separator-only texts all count as an empty list.
    for (const QString& text : {QString(), QStringLiteral("  "), QStringLiteral(" , ")}) {
        const ClientAllowList list = ClientAllowList::Parse(text);
        EXPECT_TRUE(list.AllowsEveryone());
        EXPECT_TRUE(list.Allows(QHostAddress(QStringLiteral("203.0.113.7"))));
    }
}

TEST(AllowListTest, AddressesAndNetworks)
{
    // Commas, semicolons and spaces all separate entries here, and IPv4 and IPv6 networks may be
    // mixed.
    const ClientAllowList list
        = ClientAllowList::Parse(QStringLiteral("192.168.1.0/24, 10.0.0.5;fd00::/8 ::1"));
    EXPECT_FALSE(list.AllowsEveryone());
    EXPECT_TRUE(list.Invalid().isEmpty());
    const QList<std::pair<const char*, bool>> peers = {
        {"192.168.1.77", true},
        {"192.168.2.1", false},
        {"10.0.0.5", true},
        {"10.0.0.6", false},
        {"::ffff:192.168.1.9", true},
        {"::ffff:10.0.0.6", false},
        {"fd12::1", true},
        {"::1", true},
        {"127.0.0.1", false},
    };
    for (const auto& [peer, allowed] : peers)
        EXPECT_EQ(list.Allows(QHostAddress(QString::fromLatin1(peer))), allowed) << peer;
}

TEST(AllowListTest, MistakesAreListedAndAllowNothing)
{
    // A host name and an out-of-range octet are both rejected and listed in the order they were
    // written.
    const ClientAllowList list = ClientAllowList::Parse(QStringLiteral("shop-pc, 10.0.0.300"));
    EXPECT_FALSE(list.AllowsEveryone());
    EXPECT_EQ(list.Invalid(),
              (QStringList {QStringLiteral("shop-pc"), QStringLiteral("10.0.0.300")}));
    EXPECT_FALSE(list.Allows(QHostAddress(QStringLiteral("10.0.0.1"))));
}

}  // namespace
