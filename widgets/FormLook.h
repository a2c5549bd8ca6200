#pragma once
// The look the shared forms have in common: the 宋体 font and a place in the middle of the screen.
#include <QFont>

class QLineEdit;
class QWidget;

// The windows name Windows faces (宋体, 隶书, ...): each is looked for, where it is missing, in
// the free faces nearest to it (AR PL UMing for the Song faces, AR PL UKai for the brush ones).
// Faces that are not installed are passed over, so the usual fallback still applies.
void MapChineseFontNames();

// 宋体 at the given pixel height; where it is not installed, any installed CJK font.
QFont SongFontPixels(int pixelHeight);
// The same, sized in points.
QFont SongFontPoints(int pointSize);
// Moves a top-level widget to the centre of the screen it is on.
void CentreOnScreen(QWidget* widget);
// 隶书 at the given pixel height, falling back as SongFontPixels does.
QFont LiShuFontPixels(int pixelHeight);
// A password field showing "*" for each character typed.
void ShowPasswordAsStars(QLineEdit* edit);
