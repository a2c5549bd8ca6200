/*
 * Decides, before the application object exists, whether Qt should skip GLib's event dispatcher,
 * by setting environment variables Qt reads at startup. GLib stays in use when the environment
 * already sets QT_NO_GLIB, or when the GTK platform theme may load. That is judged from
 * QT_QPA_PLATFORMTHEME, theme plugins in the plugin folders, and the desktop names.
 */
#include "common/EventDispatcher.h"

#include <QDir>
#include <QLibraryInfo>
#include <QString>

namespace {

bool NamesGtk(const QString& themes)
{
    return themes.contains(QStringLiteral("gtk"), Qt::CaseInsensitive);
}

// The desktops for which Qt picks the GTK theme by itself.
bool GtkDesktop()
{
    const QString desktops = qEnvironmentVariable("XDG_CURRENT_DESKTOP");
    // XDG_CURRENT_DESKTOP may list several names separated by colons. For example, "ubuntu:GNOME"
    // matches on GNOME.
    for (const QString& name : desktops.split(QLatin1Char(':'), Qt::SkipEmptyParts))
        for (const char* gtk : {"GNOME", "UNITY", "X-CINNAMON", "MATE", "XFCE", "LXDE", "BUDGIE",
                                "PANTHEON", "DEEPIN", "UKUI"})
            if (name.compare(QLatin1String(gtk), Qt::CaseInsensitive) == 0)
                return true;
    return qEnvironmentVariableIsSet("GNOME_DESKTOP_SESSION_ID");
}

bool GtkThemeInstalled(const QStringList& pluginDirs)
{
    for (const QString& dir : pluginDirs) {
        const QDir themes(dir + QStringLiteral("/platformthemes"));
        // Any file whose name contains "gtk" in a platformthemes subfolder counts as an installed
        // GTK theme.
        if (!themes.entryList({QStringLiteral("*gtk*")}, QDir::Files).isEmpty())
            return true;
    }
    return false;
}

}  // namespace

bool GtkThemeMayLoad(const QStringList& pluginDirs)
{
    const QString named = qEnvironmentVariable("QT_QPA_PLATFORMTHEME");
    // A named theme decides on its own, whatever is installed: "gtk3" gives true, "kde" gives
    // false.
    if (!named.isEmpty())
        return NamesGtk(named);
    return GtkThemeInstalled(pluginDirs) && GtkDesktop();
}

bool PreferPlainEventDispatcher()
{
    // Threads show no dialogs: the client service's runs on Qt's own whatever the window's does.
    if (!qEnvironmentVariableIsSet("QT_NO_THREADED_GLIB"))
        qputenv("QT_NO_THREADED_GLIB", "1");
    if (qEnvironmentVariableIsSet("QT_NO_GLIB"))
        return false;
    QStringList dirs
        = qEnvironmentVariable("QT_PLUGIN_PATH").split(QLatin1Char(':'), Qt::SkipEmptyParts);
    // Qt's own plugin folder is searched after those listed in QT_PLUGIN_PATH.
    dirs << QLibraryInfo::path(QLibraryInfo::PluginsPath);
    if (GtkThemeMayLoad(dirs))
        return false;
    qputenv("QT_NO_GLIB", "1");
    return true;
}
