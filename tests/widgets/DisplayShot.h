#pragma once
// What a window shows on the virtual display, read back from the screen itself.
#include <QGuiApplication>
#include <QImage>
#include <QScreen>
#include <QWidget>

inline bool OnVirtualDisplay()
{
    return QGuiApplication::platformName() == QStringLiteral("xcb");
}

// The screen's pixels under the widget.
inline QImage ScreenUnder(const QWidget* widget)
{
    const QPoint at = widget->mapToGlobal(QPoint(0, 0));
    return widget->screen()
        ->grabWindow(0, at.x(), at.y(), widget->width(), widget->height())
        .toImage()
        .convertToFormat(QImage::Format_RGB32);
}

// The share of pixels, 0..1, in which two pictures of one size differ.
inline double DifferingShare(const QImage& a, const QImage& b)
{
    if (a.size() != b.size() || a.isNull())
        return 1.0;
    qint64 differing = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            if (a.pixel(x, y) != b.pixel(x, y))
                ++differing;
    return double(differing) / (double(a.width()) * a.height());
}
