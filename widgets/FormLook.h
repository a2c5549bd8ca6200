#pragma once
// The look the shared forms have in common: the 宋体 font and a place in the middle of the screen.
#include <QFont>

class QWidget;

// 宋体 at the given pixel height; where it is not installed, any installed CJK font.
QFont SongFontPixels(int pixelHeight);
// The same, sized in points.
QFont SongFontPoints(int pointSize);
// Moves a top-level widget to the centre of the screen it is on.
void CentreOnScreen(QWidget* widget);
