/*
 * Exercises observer registration, synchronous delivery and token lifetime: each post runs its
 * matching callbacks before the next line checks what they recorded.
 */
#include "platform/notifications/NotificationCenter.h"

#include <gtest/gtest.h>

#include <QObject>

using tessarine::platform::Notification;
using tessarine::platform::NotificationCenter;
using tessarine::platform::ObserverToken;

TEST(NotificationCenter, DeliversByNameAndSenderInOrder)
{
    NotificationCenter center;
    QObject a, b;
    QStringList seen;
    // The tokens stay in named locals because destroying one unregisters its observer.
    auto t1 =
        center.addObserver("x", [&](const Notification& n) { seen << "any:" + n.userInfo.value("v").toString(); });
    auto t2 = center.addObserver(
        "x", [&](const Notification&) { seen << "a-only"; }, &a);
    // An empty name matches any name, so this observer also receives "y".
    auto t3 = center.addObserver({}, [&](const Notification& n) { seen << "all:" + n.name; });
    center.post("x", &b, {{"v", 1}});
    center.post("x", &a, {{"v", 2}});
    center.post("y");
    EXPECT_EQ(seen, (QStringList{"any:1", "all:x", "any:2", "a-only", "all:x", "all:y"}));
}

TEST(NotificationCenter, TokenUnregistersOnDestructionAndDuringDelivery)
{
    NotificationCenter center;
    int first = 0, second = 0;
    // Declared before the first observer so its callback can capture it, but filled after, which
    // puts the second observer later in delivery order.
    ObserverToken secondToken;
    auto firstToken = center.addObserver("n", [&](const Notification&) {
        ++first;
        secondToken.reset(); // removing a later observer mid-delivery must skip it
    });
    secondToken = center.addObserver("n", [&](const Notification&) { ++second; });
    center.post("n");
    EXPECT_EQ(first, 1);
    EXPECT_EQ(second, 0);
    {
        auto scoped = center.addObserver("n", [&](const Notification&) { ++second; });
        center.post("n");
    }
    center.post("n");
    // Three posts reach the first observer; the scoped one counts only the middle post, and the
    // repeated resets of secondToken do nothing.
    EXPECT_EQ(first, 3);
    EXPECT_EQ(second, 1);
}

TEST(NotificationCenter, TokenOutlivingCenterIsHarmless)
{
    ObserverToken token;
    {
        NotificationCenter center;
        token = center.addObserver("n", [](const Notification&) {});
        EXPECT_TRUE(token.isActive());
    }
    EXPECT_FALSE(token.isActive());
    // Resetting after the center is gone must not touch it.
    token.reset();
}
