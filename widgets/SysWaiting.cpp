#include "widgets/SysWaiting.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPalette>
#include <QProgressBar>
#include <QVBoxLayout>
#include <QWindow>

#include "common/AnsiText.h"
#include "dataaccess/WorkBeat.h"
#include "widgets/DialogOwner.h"
#include "widgets/FormLook.h"
#include "widgets/WaitingAnimation.h"

namespace {

TSysWaitingForm* theWaitingForm = nullptr;

constexpr int WidthFreeBytes = 32;
constexpr int PixelsPerByte = 8;
// How long the window waits for the display to map it before the work goes on regardless.
constexpr int ExposeWaitMs = 1000;

QFrame* raisedPanel(QWidget* parent)
{
    auto* panel = new QFrame(parent);
    panel->setFrameStyle(QFrame::Panel | QFrame::Raised);
    return panel;
}

}  // namespace

int WaitingFormWidth(const QString& text)
{
    const int bytes = AnsiByteLength(text);
    if (bytes <= WidthFreeBytes)
        return TSysWaitingForm::BaseWidth;
    return TSysWaitingForm::BaseWidth + PixelsPerByte * (bytes - WidthFreeBytes);
}

TSysWaitingForm::TSysWaitingForm(QWidget* parent)
    // Window managers give a tool window a task-bar button of its own; a splash window they
    // leave out of the task bar, and it still stacks under the boxes its opener shows.
    : QWidget(parent, Qt::SplashScreen | Qt::FramelessWindowHint | Qt::WindowDoesNotAcceptFocus)
{
    setObjectName(QStringLiteral("SysWaitingForm"));
    // The opener stays the active window: boxes shown meanwhile belong to it.
    setAttribute(Qt::WA_ShowWithoutActivating);
    setFixedSize(BaseWidth, Height);

    QFrame* panel = raisedPanel(this);
    auto* outer = new QHBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(panel);

    auto* animationPanel = new QWidget(panel);
    animationPanel->setFixedWidth(56);
    Animate1 = new TWaitingAnimation(animationPanel);
    Animate1->setObjectName(QStringLiteral("Animate1"));
    auto* animationLayout = new QVBoxLayout(animationPanel);
    animationLayout->setContentsMargins(4, 0, 4, 0);
    animationLayout->addWidget(Animate1, 0, Qt::AlignCenter);

    Label2 = new QLabel(panel);
    Label2->setObjectName(QStringLiteral("Label2"));
    QFont bold = SongFontPixels(12);
    bold.setBold(true);
    Label2->setFont(bold);
    Label2->setAlignment(Qt::AlignCenter);
    QPalette black = Label2->palette();
    black.setColor(QPalette::WindowText, Qt::black);
    Label2->setPalette(black);

    ProgressBar = new QProgressBar(panel);
    ProgressBar->setObjectName(QStringLiteral("ProgressBar"));
    ProgressBar->setRange(0, 100);
    ProgressBar->setMaximumHeight(12);
    ProgressBar->setTextVisible(false);
    ProgressBar->hide();

    auto* textColumn = new QVBoxLayout;
    textColumn->setContentsMargins(0, 4, 8, 4);
    textColumn->addWidget(Label2, 1);
    textColumn->addWidget(ProgressBar);

    auto* inner = new QHBoxLayout(panel);
    inner->setContentsMargins(2, 2, 2, 2);
    inner->addWidget(animationPanel);
    inner->addLayout(textColumn, 1);

    beat_ = std::make_unique<dataaccess::WorkBeat>([this] { keepAlive(); });
    FormCreate();
}

TSysWaitingForm::~TSysWaitingForm()
{
    FormDestroy();
}

void TSysWaitingForm::FormCreate()
{
    QApplication::setOverrideCursor(Qt::WaitCursor);
}

void TSysWaitingForm::FormDestroy()
{
    QApplication::restoreOverrideCursor();
    if (theWaitingForm == this)
        theWaitingForm = nullptr;
}

void TSysWaitingForm::showText(const QString& text)
{
    setFixedSize(WaitingFormWidth(text), Height);
    Label2->setText(text);
    CentreOnScreen(this);
    show();
    if (!Animate1->isPlaying())
        Animate1->play();
    waitUntilExposed();
    repaint();
}

// The caller's work holds the event loop: a window the display has not yet mapped would
// stay an unpainted box until the work ends, so the map is awaited here.
void TSysWaitingForm::waitUntilExposed()
{
    QDeadlineTimer deadline(ExposeWaitMs);
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    // The animation's timer wakes the wait at least once a frame.
    while (!isExposed() && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents
                                        | QEventLoop::WaitForMoreEvents);
}

bool TSysWaitingForm::isExposed() const
{
    const QWindow* window = windowHandle();
    return window && window->isExposed();
}

void TSysWaitingForm::setProgress(int percent)
{
    const bool known = percent >= 0 && percent <= 100;
    const bool shown = !ProgressBar->isHidden();
    const bool changed = known != shown || (known && percent != ProgressBar->value());
    if (!changed) {
        keepAlive();
        return;
    }
    if (known)
        ProgressBar->setValue(percent);
    ProgressBar->setVisible(known);
    if (isVisible()) {
        Animate1->nextFrame();
        repaint();
    }
}

// Painted at once, without the event loop: the work holds it. Only this window is painted,
// so nothing the work is in the middle of runs.
void TSysWaitingForm::keepAlive()
{
    if (isVisible() && Animate1->frameDue())
        Animate1->repaint();
}

TSysWaitingForm* CurrentWaitingForm()
{
    return theWaitingForm;
}

void OpenWaitingForm(const QString& text, QWidget* owner)
{
    if (!theWaitingForm)
        theWaitingForm = new TSysWaitingForm(DialogOwner(owner));
    theWaitingForm->showText(text);
}

void SetWaitingFormProgress(int percent)
{
    if (theWaitingForm)
        theWaitingForm->setProgress(percent);
}

void FreeWaitingForm()
{
    delete theWaitingForm;  // its destructor clears the reference and restores the cursor
}
