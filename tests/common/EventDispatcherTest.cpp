#include "common/EventDispatcher.h"

#include <QDir>
#include <QFile>
#include <QAbstractEventDispatcher>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>

namespace {

// Sets or clears environment variables for one case and restores them after it.
class EnvironmentScope {
public:
    void set(const char* name, const char* value)
    {
        saved_.push_back({name, qgetenv(name), qEnvironmentVariableIsSet(name)});
        if (value)
            qputenv(name, value);
        else
            qunsetenv(name);
    }
    ~EnvironmentScope()
    {
        for (auto it = saved_.rbegin(); it != saved_.rend(); ++it) {
            if (it->wasSet)
                qputenv(it->name, it->value);
            else
                qunsetenv(it->name);
        }
    }

private:
    struct Saved {
        const char* name;
        QByteArray value;
        bool wasSet;
    };
    std::vector<Saved> saved_;
};

TEST(EventDispatcher, GlibStaysWhereAGtkThemeMayShowItsDialogs)
{
    QTemporaryDir withGtk;
    QTemporaryDir withoutGtk;
    ASSERT_TRUE(QDir(withGtk.path()).mkpath(QStringLiteral("platformthemes")));
    QFile plugin(withGtk.path() + QStringLiteral("/platformthemes/libqgtk3.so"));
    ASSERT_TRUE(plugin.open(QIODevice::WriteOnly));
    plugin.close();

    struct Case {
        const char* theme;
        const char* desktop;
        bool gtkInstalled;
        bool expected;
    };
    const Case cases[] = {
        {"gtk3", nullptr, false, true},  {"xdgdesktopportal", "GNOME", true, false},
        {nullptr, "GNOME", true, true},  {nullptr, "ubuntu:GNOME", true, true},
        {nullptr, "KDE", true, false},   {nullptr, "GNOME", false, false},
        {nullptr, nullptr, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.theme ? c.theme : "-") + " " + (c.desktop ? c.desktop : "-")
                     + (c.gtkInstalled ? " installed" : ""));
        EnvironmentScope env;
        env.set("QT_QPA_PLATFORMTHEME", c.theme);
        env.set("XDG_CURRENT_DESKTOP", c.desktop);
        env.set("GNOME_DESKTOP_SESSION_ID", nullptr);
        EXPECT_EQ(GtkThemeMayLoad({c.gtkInstalled ? withGtk.path() : withoutGtk.path()}),
                  c.expected);
    }
}

TEST(EventDispatcher, TheEnvironmentsOwnChoiceStands)
{
    EnvironmentScope env;
    env.set("QT_NO_GLIB", "0");
    env.set("QT_NO_THREADED_GLIB", "0");
    EXPECT_FALSE(PreferPlainEventDispatcher());
    EXPECT_EQ(qgetenv("QT_NO_GLIB"), "0");
    EXPECT_EQ(qgetenv("QT_NO_THREADED_GLIB"), "0");
}

// Where the window keeps GLib's for a GTK theme, the client service's thread still gets Qt's own.
TEST(EventDispatcher, ThreadsRunQtsOwnWhereTheWindowKeepsGlib)
{
    EnvironmentScope env;
    env.set("QT_NO_GLIB", nullptr);
    env.set("QT_NO_THREADED_GLIB", nullptr);
    env.set("QT_QPA_PLATFORMTHEME", "gtk3");
    EXPECT_FALSE(PreferPlainEventDispatcher());
    EXPECT_FALSE(qEnvironmentVariableIsSet("QT_NO_GLIB"));
    QThread thread;
    thread.start();
    QByteArray dispatcher;
    QObject probe;
    probe.moveToThread(&thread);
    QMetaObject::invokeMethod(
        &probe,
        [&] {
            dispatcher = QThread::currentThread()->eventDispatcher()->metaObject()->className();
        },
        Qt::BlockingQueuedConnection);
    thread.quit();
    thread.wait();
    EXPECT_FALSE(dispatcher.isEmpty());
    EXPECT_FALSE(dispatcher.contains("Glib")) << dispatcher.constData();
}

}  // namespace
