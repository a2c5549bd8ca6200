/*
 * Draws a fixed 48×48 picture of a screen with a lens whose position depends on currentFrame. A
 * QTimer steps the frame every 100 ms while the event loop runs. frameDue lets a caller step the
 * frame by elapsed time when the loop is blocked. nextFrame restarts the elapsed clock on either
 * path.
 */
#include "widgets/WaitingAnimation.h"

#include <QPainter>

TWaitingAnimation::TWaitingAnimation(QWidget* parent) : QWidget(parent)
{
    setFixedSize(48, 48);
    timer.setInterval(FrameIntervalMs);
    connect(&timer, &QTimer::timeout, this, &TWaitingAnimation::nextFrame);
}

void TWaitingAnimation::play()
{
    currentFrame = 0;
    sinceFrame.start();
    timer.start();
    update();
}

void TWaitingAnimation::stop()
{
    timer.stop();
}

void TWaitingAnimation::nextFrame()
{
    // The frame wraps from LastFrame to 0: 0, 1, …, 8, 0.
    currentFrame = currentFrame >= LastFrame ? 0 : currentFrame + 1;
    sinceFrame.start();
    update();
}

bool TWaitingAnimation::frameDue()
{
    // An invalid clock, i.e. one not yet started by play or nextFrame, counts as due.
    if (sinceFrame.isValid() && !sinceFrame.hasExpired(FrameIntervalMs))
        return false;
    nextFrame();
    return true;
}

void TWaitingAnimation::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);

    // The screen being searched.
    const QRectF screen(6, 8, 36, 26);
    painter.setPen(QPen(Qt::darkGray, 2));
    painter.setBrush(QColor(0, 64, 128));
    painter.drawRoundedRect(screen, 2, 2);
    painter.drawLine(QPointF(24, 34), QPointF(24, 40));
    painter.drawLine(QPointF(16, 41), QPointF(32, 41));

    // The lens moves right over the first half of the loop and back over the second.
    const int half = (LastFrame + 1) / 2;
    // With LastFrame 8, half is 4. Frames 0..4 give steps 0..4 and frames 5..8 give steps 4..1, so
    // the lens centre's x runs 12, 17, …, 32 and back.
    const int step = currentFrame <= half ? currentFrame : LastFrame + 1 - currentFrame;
    const QPointF centre(12 + step * 5, 20);
    painter.setPen(QPen(Qt::black, 2));
    painter.setBrush(QColor(200, 230, 255, 180));
    painter.drawEllipse(centre, 7, 7);
    painter.drawLine(centre + QPointF(5, 5), centre + QPointF(10, 10));
}
