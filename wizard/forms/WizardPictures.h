#pragma once
// The wizard's two pictures, drawn in the program icon's colours: a ledger being opened.
#include <QPixmap>

// The strip along the welcome page's left edge.
QPixmap WizardWelcomePicture(const QSize& size);
// The small picture at the right of the title panel.
QPixmap WizardTitlePicture(int side);
