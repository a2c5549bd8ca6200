/*
 * Builds the fonts and screen placement that the shared forms use. MapChineseFontNames registers
 * the AR PL faces as Qt substitutes for the Windows Song and brush names, once per process.
 * songFont lists each wanted name followed by its substitutes, so Qt tries a near face before the
 * generic CJK fallbacks. SongFontPixels and SongFontPoints size that font, and LiShuFontPixels
 * puts the 隶书 names in front of its families. CentreOnScreen places a window in the middle of its
 * screen's available area.
 */
#include "widgets/FormLook.h"

#include <QGuiApplication>
#include <QLineEdit>
#include <QScreen>
#include <QStringList>
#include <QWidget>

namespace {

const QStringList SongFaces {QStringLiteral("AR PL UMing CN"), QStringLiteral("AR PL UMing TW"),
                             QStringLiteral("AR PL UMing HK")};
const QStringList BrushFaces {QStringLiteral("AR PL UKai CN"), QStringLiteral("AR PL UKai TW"),
                              QStringLiteral("AR PL UKai HK")};

// Each name followed by the faces mapped to it: in a list of families Qt would try the
// mapped faces only after every listed name, an installed sans fallback among them.
QStringList WithNearFaces(const QStringList& names)
{
    // The one-time mapping runs first, so QFont::substitutes below already sees the AR PL faces.
    MapChineseFontNames();
    QStringList families;
    for (const QString& name : names)
        families << name << QFont::substitutes(name);
    // A face reached twice, e.g. AR PL UMing CN through both 宋体 and SimSun, is kept only at its
    // first place, so the order of preference holds.
    families.removeDuplicates();
    return families;
}

QFont songFont()
{
    QFont font(QStringLiteral("宋体"));
    // Listed fallbacks last, then fontconfig's own choice for Chinese text.
    font.setFamilies(
        WithNearFaces({QStringLiteral("宋体"), QStringLiteral("SimSun"), QStringLiteral("NSimSun")})
        + QStringList {QStringLiteral("WenQuanYi Micro Hei"), QStringLiteral("Noto Sans CJK SC"),
                       QStringLiteral("Noto Serif CJK SC")});
    font.setStyleHint(QFont::AnyStyle, QFont::PreferMatch);
    return font;
}

}  // namespace

void MapChineseFontNames()
{
    // A function-local static runs its initialiser only on the first call, even when calls come
    // from several threads, so the substitutions are inserted once.
    static const bool mapped = [] {
        for (const char16_t* song : {u"宋体", u"新宋体", u"SimSun", u"NSimSun"})
            QFont::insertSubstitutions(QString::fromUtf16(song), SongFaces);
        for (const char16_t* brush : {u"隶书", u"LiSu", u"华文新魏", u"STXinwei", u"楷体"})
            QFont::insertSubstitutions(QString::fromUtf16(brush), BrushFaces);
        return true;
    }();
    (void)mapped;
}

QFont LiShuFontPixels(int pixelHeight)
{
    // The font starts from the sized Song font, so the whole Song list stays behind the 隶书 names
    // as a fallback.
    QFont font = SongFontPixels(pixelHeight);
    font.setFamilies(WithNearFaces({QStringLiteral("隶书"), QStringLiteral("LiSu")})
                     + font.families());
    return font;
}

void ShowPasswordAsStars(QLineEdit* edit)
{
    edit->setEchoMode(QLineEdit::Password);
    // Character 42 is '*', which replaces the style's own mask character.
    edit->setStyleSheet(QStringLiteral("QLineEdit { lineedit-password-character: 42; }"));
}

QFont SongFontPixels(int pixelHeight)
{
    QFont font = songFont();
    // A height of zero or less falls back to 12 px; e.g. SongFontPixels(0) gives a 12 px font.
    font.setPixelSize(pixelHeight > 0 ? pixelHeight : 12);
    return font;
}

QFont SongFontPoints(int pointSize)
{
    QFont font = songFont();
    // A size of zero or less falls back to 9 points.
    font.setPointSize(pointSize > 0 ? pointSize : 9);
    return font;
}

void CentreOnScreen(QWidget* widget)
{
    if (!widget)
        return;
    // A widget not yet placed on a screen is centred on the primary screen; with no screen at all
    // nothing moves.
    QScreen* screen = widget->screen() ? widget->screen() : QGuiApplication::primaryScreen();
    if (!screen)
        return;
    // The frame geometry includes the window frame, so the whole window, title bar included, is
    // centred on the area left free by panels.
    QRect frame = widget->frameGeometry();
    frame.moveCenter(screen->availableGeometry().center());
    widget->move(frame.topLeft());
}
