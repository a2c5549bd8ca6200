#include "widgets/SysWaiting.h"

#include <QApplication>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPalette>
#include <QProgressBar>
#include <QVBoxLayout>

#include "common/AnsiText.h"
#include "widgets/FormLook.h"
#include "widgets/WaitingAnimation.h"

namespace {

TSysWaitingForm* theWaitingForm = nullptr;

constexpr int WidthFreeBytes = 32;
constexpr int PixelsPerByte = 8;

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
    // A tool window: no untitled entry in the task bar while the work runs.
    : QWidget(parent, Qt::Tool | Qt::FramelessWindowHint)
{
    setObjectName(QStringLiteral("SysWaitingForm"));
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
    repaint();
    QCoreApplication::processEvents();
}

void TSysWaitingForm::setProgress(int percent)
{
    const bool known = percent >= 0 && percent <= 100;
    if (known)
        ProgressBar->setValue(percent);
    ProgressBar->setVisible(known);
    if (isVisible())
        repaint();
}

TSysWaitingForm* CurrentWaitingForm()
{
    return theWaitingForm;
}

void OpenWaitingForm(const QString& text)
{
    if (!theWaitingForm)
        theWaitingForm = new TSysWaitingForm;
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
