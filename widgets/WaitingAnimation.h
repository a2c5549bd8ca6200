#pragma once
// A small looping picture for the please-wait window: a lens sweeping over a screen,
// frames 0 to 8 and round again.
#include <QTimer>
#include <QWidget>

class TWaitingAnimation : public QWidget {
    Q_OBJECT
public:
    static constexpr int LastFrame = 8;

    explicit TWaitingAnimation(QWidget* parent = nullptr);

    void play();
    void stop();
    bool isPlaying() const { return timer.isActive(); }
    int frame() const { return currentFrame; }
    // Also stepped by hand while work holds the event loop and the timer cannot fire.
    void nextFrame();

protected:
    void paintEvent(QPaintEvent* event) override;

private:

    QTimer timer;
    int currentFrame = 0;
};
