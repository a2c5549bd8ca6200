/*
 * Implements the shell test helpers: a probe that binds an ephemeral port and releases it, and
 * lookups that click, trigger or read named widgets through gtest assertions, so a missing or
 * disabled control fails the calling test.
 */
#include "ShellFixture.h"

#include <QAbstractButton>
#include <QAction>
#include <QHostAddress>
#include <QLabel>
#include <QTcpServer>

quint16 FreePort()
{
    QTcpServer probe;
    // Port 0 asks the system for any unused port; when listening fails the result is 0.
    if (!probe.listen(QHostAddress::Any, 0))
        return 0;
    const quint16 port = probe.serverPort();
    probe.close();
    return port;
}

void Click(const QObject& form, const char* name)
{
    auto* button = Child<QAbstractButton>(form, name);
    // ASSERT returns only from this helper, so the calling test goes on after a failure unless it
    // checks HasFatalFailure.
    ASSERT_NE(button, nullptr);
    ASSERT_TRUE(button->isEnabled()) << name;
    button->click();
}

void Trigger(const QObject& form, const char* name)
{
    auto* action = Child<QAction>(form, name);
    ASSERT_NE(action, nullptr);
    action->trigger();
}

QString TextOf(const QObject& form, const char* name)
{
    if (auto* label = form.findChild<QLabel*>(QLatin1String(name)))
        return label->text();
    if (auto* button = form.findChild<QAbstractButton*>(QLatin1String(name)))
        return button->text();
    ADD_FAILURE() << "no label or button " << name;
    return {};
}
