#pragma once
// Helpers of the shell tests: free loopback ports, waiting on the event loop, a client that
// speaks the wire record, and the main window's parts found by their object names.
#include "WaitUntil.h"
#include "WireClient.h"

#include <QObject>
#include <QtGlobal>
#include <gtest/gtest.h>

// A port nothing listens on right now.
quint16 FreePort();

// The child of `form` with this object name; a test failure when it has none.
template <typename T> T* Child(const QObject& form, const char* name)
{
    T* child = form.findChild<T*>(QLatin1String(name));
    EXPECT_NE(child, nullptr) << "no child " << name;
    return child;
}

// Clicks the named button, or triggers the named action, as the operator would.
void Click(const QObject& form, const char* name);
void Trigger(const QObject& form, const char* name);
// The text of the named label or button.
QString TextOf(const QObject& form, const char* name);
