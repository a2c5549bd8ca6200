#include "widgets/FormLook.h"

#include <QGuiApplication>
#include <QScreen>
#include <QStringList>
#include <QWidget>

namespace {

QFont songFont()
{
    QFont font(QStringLiteral("宋体"));
    // Listed fallbacks first, then fontconfig's own choice for Chinese text.
    font.setFamilies({QStringLiteral("宋体"), QStringLiteral("SimSun"), QStringLiteral("NSimSun"),
                      QStringLiteral("WenQuanYi Micro Hei"), QStringLiteral("Noto Sans CJK SC"),
                      QStringLiteral("Noto Serif CJK SC"), QStringLiteral("AR PL UMing CN")});
    font.setStyleHint(QFont::AnyStyle, QFont::PreferMatch);
    return font;
}

}  // namespace

QFont SongFontPixels(int pixelHeight)
{
    QFont font = songFont();
    font.setPixelSize(pixelHeight > 0 ? pixelHeight : 12);
    return font;
}

QFont SongFontPoints(int pointSize)
{
    QFont font = songFont();
    font.setPointSize(pointSize > 0 ? pointSize : 9);
    return font;
}

void CentreOnScreen(QWidget* widget)
{
    if (!widget)
        return;
    QScreen* screen = widget->screen() ? widget->screen() : QGuiApplication::primaryScreen();
    if (!screen)
        return;
    QRect frame = widget->frameGeometry();
    frame.moveCenter(screen->availableGeometry().center());
    widget->move(frame.topLeft());
}
