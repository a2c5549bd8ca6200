/*
 * Paints the wizard's two pictures in code with QPainter. Two helpers draw a ledger book and a
 * green plus disc into given geometry. Each public function lays down a background, places the
 * book and the plus in proportion to the requested size, and returns the pixmap. Positions are
 * fractions of the width, height or side, so the pictures scale with the size asked for.
 */
#include "wizard/forms/WizardPictures.h"

#include <QLinearGradient>
#include <QPainter>

namespace {

const QColor IconBlue(0x1f, 0x5f, 0xa8);
const QColor DeepBlue(0x0d, 0x35, 0x66);
const QColor PaleBlue(0xcf, 0xe0, 0xf5);
const QColor SpineRed(0xd9, 0x47, 0x3f);
const QColor LineGrey(0x7a, 0x8f, 0xa8);
const QColor LampGreen(0x2f, 0xb2, 0x4c);

// The icon's ledger: a white book with a red spine and ruled lines, in the given box.
void DrawLedger(QPainter& painter, const QRectF& box)
{
    // Line width scales with the book, with 1 as the floor for tiny boxes; a 52-wide box gives 4.
    // The same value rounds the corners.
    const qreal pen = qMax<qreal>(1.0, box.width() / 13);
    painter.setPen(QPen(DeepBlue, pen));
    painter.setBrush(Qt::white);
    painter.drawRoundedRect(box, pen, pen);
    painter.setPen(Qt::NoPen);
    painter.setBrush(SpineRed);
    painter.drawRect(QRectF(box.left(), box.top(), box.width() * 0.19, box.height()));
    painter.setPen(QPen(LineGrey, pen * 0.75));
    const qreal left = box.left() + box.width() * 0.31;
    const qreal right = box.right() - box.width() * 0.15;
    for (int line = 1; line <= 5; ++line) {
        // Five rules at steps of height/6.5: a 65-high box puts them 10, 20, 30, 40 and 50 below
        // the top, and the fifth stops halfway across.
        const qreal y = box.top() + box.height() * line / 6.5;
        painter.drawLine(QPointF(left, y), QPointF(line == 5 ? (left + right) / 2 : right, y));
    }
}

// A green disc with a white plus: something new.
void DrawPlus(QPainter& painter, const QPointF& centre, qreal radius)
{
    painter.setPen(QPen(Qt::white, radius / 4));
    painter.setBrush(LampGreen);
    painter.drawEllipse(centre, radius, radius);
    const qreal arm = radius * 0.55;
    // Round caps give the plus soft ends, and each arm reaches 0.55 of the radius from the centre.
    painter.setPen(QPen(Qt::white, radius / 3, Qt::SolidLine, Qt::RoundCap));
    painter.drawLine(centre - QPointF(arm, 0), centre + QPointF(arm, 0));
    painter.drawLine(centre - QPointF(0, arm), centre + QPointF(0, arm));
}

}  // namespace

QPixmap WizardWelcomePicture(const QSize& size)
{
    QPixmap picture(size);
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing);
    QLinearGradient shade(0, 0, 0, size.height());
    shade.setColorAt(0, IconBlue);
    shade.setColorAt(1, DeepBlue);
    painter.fillRect(picture.rect(), shade);

    const qreal w = size.width();
    const qreal h = size.height();
    // The icon's server drawers, faint, behind the book.
    painter.setPen(Qt::NoPen);
    for (int drawer = 0; drawer < 3; ++drawer) {
        const QRectF bar(w * 0.45, h * (0.18 + 0.1 * drawer), w * 0.42, h * 0.07);
        painter.setBrush(PaleBlue);
        // Only the drawer is faint; opacity is restored before the lamp so the lamp stays solid.
        painter.setOpacity(0.35);
        painter.drawRoundedRect(bar, 3, 3);
        painter.setOpacity(1.0);
        painter.setBrush(LampGreen);
        painter.drawEllipse(QPointF(bar.right() - bar.height() * 0.6, bar.center().y()),
                            bar.height() * 0.18, bar.height() * 0.18);
    }
    const QRectF book(w * 0.16, h * 0.3, w * 0.5, h * 0.42);
    DrawLedger(painter, book);
    // The plus is centred on the book's bottom-right corner, overlapping it.
    DrawPlus(painter, QPointF(book.right(), book.bottom()), w * 0.13);
    return picture;
}

QPixmap WizardTitlePicture(int side)
{
    QPixmap picture(side, side);
    // A new QPixmap has undefined contents, so it is cleared to transparent for the corners
    // outside the rounded square.
    picture.fill(Qt::transparent);
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(IconBlue);
    // Inset by one pixel, with a corner radius of side/5; a 40-pixel side gives 8.
    painter.drawRoundedRect(QRectF(1, 1, side - 2, side - 2), side / 5.0, side / 5.0);
    const QRectF book(side * 0.2, side * 0.16, side * 0.46, side * 0.6);
    DrawLedger(painter, book);
    DrawPlus(painter, QPointF(side * 0.7, side * 0.72), side * 0.17);
    return picture;
}
