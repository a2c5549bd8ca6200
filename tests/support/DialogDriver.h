#pragma once
// Drives a modal dialog from inside its own event loop: once a visible top-level widget of
// type T shows up, act on it.
#include <QApplication>
#include <QTimer>
#include <functional>
#include <gtest/gtest.h>

template <typename T> T* FindVisibleTopLevel()
{
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (auto* found = qobject_cast<T*>(widget); found && found->isVisible())
            return found;
    return nullptr;
}

template <typename T> void WhenShown(std::function<void(T*)> act, int triesLeft = 1000)
{
    QTimer::singleShot(0, [act, triesLeft] {
        if (T* dialog = FindVisibleTopLevel<T>())
            act(dialog);
        else if (triesLeft > 0)
            WhenShown<T>(act, triesLeft - 1);
        else if (QWidget* modal = QApplication::activeModalWidget()) {
            // Fail instead of hanging in a dialog nobody will answer.
            ADD_FAILURE() << "the expected dialog never showed";
            modal->close();
        }
    });
}
