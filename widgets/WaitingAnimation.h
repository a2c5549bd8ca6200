#pragma once
// A small looping picture for the please-wait window: a lens sweeping over a screen,
// frames 0 to 8 and round again.
#include <QElapsedTimer>
#include <QTimer>
#include <QWidget>

class TWaitingAnimation : public QWidget {
    Q_OBJECT
public:
    static constexpr int LastFrame = 8;
    static constexpr int FrameIntervalMs = 100;

    explicit TWaitingAnimation(QWidget* parent = nullptr);

    void play();
    void stop();
    bool isPlaying() const { return timer.isActive(); }
    int frame() const { return currentFrame; }
    // Also stepped by hand while work holds the event loop and the timer cannot fire.
    void nextFrame();
    // Steps when a frame is due by the clock: what the timer would have done by now.
    // Answers whether it stepped.
    bool frameDue();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QTimer timer;
    QElapsedTimer sinceFrame;
    int currentFrame = 0;
};
