#pragma once
// The please-wait window shown around long database work. At most one exists at a time.
#include <QWidget>

#include <memory>

class QLabel;
class QProgressBar;
class TWaitingAnimation;
namespace dataaccess {
class WorkBeat;
}

class TSysWaitingForm : public QWidget {
    Q_OBJECT
public:
    static constexpr int BaseWidth = 320;
    static constexpr int Height = 63;

    explicit TSysWaitingForm(QWidget* parent = nullptr);
    ~TSysWaitingForm() override;

    // Shows text, resized to fit it, and lets the window paint before the caller's work starts.
    void showText(const QString& text);
    // 0..100 shows the bar; anything outside hides it.
    void setProgress(int percent);
    // While the work holds the event loop: the next frame of the animation on the screen,
    // once one is due.
    void keepAlive();

    TWaitingAnimation* Animate1;
    QLabel* Label2;
    QProgressBar* ProgressBar;

private:
    void waitUntilExposed();
    bool isExposed() const;
    void FormCreate();
    void FormDestroy();

    // Statements of the work on this thread keep the window alive, reported or not.
    std::unique_ptr<dataaccess::WorkBeat> beat_;
};

// Width of the window for a text: 320 px up to 32 bytes, 8 px more for every further byte.
int WaitingFormWidth(const QString& text);

// The window while it exists, else null.
TSysWaitingForm* CurrentWaitingForm();
// Creates the window when there is none, else reuses it. It belongs to the active window,
// else to the modal one, else to owner.
void OpenWaitingForm(const QString& text, QWidget* owner = nullptr);
void SetWaitingFormProgress(int percent);
void FreeWaitingForm();
