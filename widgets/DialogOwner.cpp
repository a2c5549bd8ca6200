/*
 * Asks QApplication for its active modal widget, then for its active window, and only then returns
 * fallback.
 */
#include "widgets/DialogOwner.h"

#include <QApplication>

QWidget* DialogOwner(QWidget* fallback)
{
    if (QWidget* modal = QApplication::activeModalWidget())
        return modal;
    if (QWidget* active = QApplication::activeWindow())
        return active;
    return fallback;
}
