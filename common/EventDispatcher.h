#pragma once
// Which event dispatcher Qt runs the program's loop on. Qt's own serves many client sockets
// faster than GLib's; GLib's must stay where a GTK platform theme may show its native dialogs,
// which only it drives.
#include <QStringList>

// Whether the GTK platform theme may load: QT_QPA_PLATFORMTHEME names it, or it is installed
// (in pluginDirs) and, with no theme named, the desktop is one Qt gives it to.
bool GtkThemeMayLoad(const QStringList& pluginDirs);

// Sets QT_NO_GLIB before the application object is made, unless the environment already says
// what it wants or GtkThemeMayLoad (over Qt's plugin folders). True when it did. Threads other
// than the main one get Qt's own in any case (QT_NO_THREADED_GLIB), unless the environment says.
bool PreferPlainEventDispatcher();
