#include "shell/SrvMain.h"

#include "shell/ServerParts.h"
#include "accounts/BackupSchedule.h"
#include "shell/TdsEndpoint.h"
#include "shell/ServerSequencer.h"
#include "shell/SrvNewPort.h"
#include "clientservice/ClientService.h"
#include "clientservice/ServiceThread.h"
#include "clientservice/RKSocket.h"
#include "clientservice/forms/SrvActiveLog.h"
#include "clientservice/forms/SrvClientLog.h"
#include "database/LinkDM.h"
#include "widgets/FormLook.h"
#include "common/ProgramValues.h"
#include "common/Prompter.h"

#include <QAction>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QGroupBox>
#include <QGuiApplication>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QStatusBar>
#include <QSystemTrayIcon>
#include <QTimer>

#include <algorithm>

namespace {

// The window's fixed client size. The boxes and the status bar are placed inside it by hand.
constexpr int kClientWidth = 424;
constexpr int kClientHeight = 400;
constexpr int kBoxLeft = 24;
constexpr int kBoxWidth = 377;
constexpr int kButtonWidth = 100;
constexpr int kButtonHeight = 25;
constexpr int kStatusHeight = 15;
constexpr int kIconSize = 16;
constexpr int kTradeEdition = 1;
constexpr int kFinanceTradeEdition = 51;

// Function-local statics are made on first use, so they exist whether a setter or a click comes
// first.
FormOpener& accManageOpener()
{
    static FormOpener opener;
    return opener;
}

FormOpener& autoBackupOpener()
{
    static FormOpener opener;
    return opener;
}

// Names the object and hands it back, so creating and naming fit in one expression.
template <typename T> T* Named(T* object, const char* name)
{
    object->setObjectName(QLatin1String(name));
    return object;
}

QGroupBox* NewBox(const char* name, const QString& title, int top, int height, QWidget* parent)
{
    auto* box = Named(new QGroupBox(title, parent), name);
    box->setGeometry(kBoxLeft, top, kBoxWidth, height);
    return box;
}

// adjustSize fits the label to its text, since only its position is given.
QLabel* NewLabel(const char* name, const QString& text, int left, int top, QWidget* parent)
{
    auto* label = Named(new QLabel(text, parent), name);
    label->move(left, top);
    label->adjustSize();
    return label;
}

QPushButton* NewButton(const char* name, const QString& text, int left, int top, int width,
                       QWidget* parent)
{
    auto* button = Named(new QPushButton(text, parent), name);
    button->setGeometry(left, top, width, kButtonHeight);
    return button;
}

// The coordinates of the boxes' contents assume a title drawn on the frame line; where the
// style draws it above, the contents move down just enough to sit inside the frame, and what
// would then reach past the bottom rises to it.
void FitIntoFrame(QGroupBox* box)
{
    // Polished first so that contentsRect reflects the style's frame and title.
    box->ensurePolished();
    const QRect inside = box->contentsRect();
    const QList<QWidget*> children = box->findChildren<QWidget*>(Qt::FindDirectChildrenOnly);
    // Starts at the bottom, so a box without children gets no shift.
    int highest = inside.bottom();
    for (const QWidget* child : children)
        highest = std::min(highest, child->y());
    // For example, an inside top of 20 with the highest child at 14 gives a shift of 6. Children
    // that all start at or below the top give 0.
    const int shift = std::max(0, inside.top() - highest);
    for (QWidget* child : children) {
        // A child pushed past the bottom rises until its lower edge meets the bottom, but it never
        // goes above the top.
        const int top = std::min(child->y() + shift, inside.bottom() + 1 - child->height());
        child->move(child->x(), std::max(top, inside.top()));
    }
}

void SetTextColour(QLabel* label, const QColor& colour)
{
    QPalette palette = label->palette();
    // WindowText is the role a QLabel draws its text with.
    palette.setColor(QPalette::WindowText, colour);
    label->setPalette(palette);
}

}  // namespace

EditionTexts EditionTextsFor(int editionCode)
{
    EditionTexts texts;
    // Code 1 alone picks the trade texts, while the window class below follows code 51 alone. Any
    // other code gets the finance-trade texts with QMXSMServer.
    if (editionCode == kTradeEdition) {
        texts.caption = QStringLiteral("蓝鹊商贸管理软件-服务器<版本：V2.293>");
        texts.applicationTitle = QStringLiteral("蓝鹊商贸-服务器");
        texts.versionKind = QStringLiteral("蓝鹊商贸服务器");
    } else {
        texts.caption = QStringLiteral("蓝鹊财贸管理软件-服务器<版本：V2.293>");
        texts.applicationTitle = QStringLiteral("蓝鹊财贸-服务器");
        texts.versionKind = QStringLiteral("蓝鹊财贸服务器");
    }
    texts.windowClassName = editionCode == kFinanceTradeEdition ? QStringLiteral("QMXCMServer")
                                                                : QStringLiteral("QMXSMServer");
    return texts;
}

QString TrayHint(bool listening, int activeCount)
{
    // The same wording, with 商贸, in both editions.
    QString hint = QStringLiteral("蓝鹊商贸管理软件-服务器");
    // The count appears only while listening, after a full-width space. A stopped service shows
    // the bare title.
    if (listening && activeCount > 0)
        hint += QStringLiteral("　共有") + QString::number(activeCount)
                + QStringLiteral("个活动连接");
    return hint;
}

// Index 0 gives the started picture and any other index the stopped one. It is drawn in code, so
// no image file is needed.
QIcon TrayPicture(int index)
{
    QPixmap pixmap(kIconSize, kIconSize);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    // A small server case, with a green play sign when started and a red square when stopped.
    painter.setPen(QColor(64, 64, 64));
    painter.setBrush(QColor(200, 200, 200));
    painter.drawRect(1, 1, 9, 13);
    painter.setBrush(index == 0 ? QColor(0, 160, 0) : QColor(220, 0, 0));
    painter.drawEllipse(QRectF(7, 7, 8.5, 8.5));
    painter.setPen(Qt::NoPen);
    painter.setBrush(Qt::white);
    if (index == 0) {
        const QPointF play[] = {{10, 9}, {10, 14}, {14, 11.5}};
        painter.drawPolygon(play, 3);
    } else {
        painter.drawRect(QRectF(9.5, 9.5, 3.5, 3.5));
    }
    return QIcon(pixmap);
}

void SetAccManageOpener(FormOpener opener)
{
    // Replaces any earlier opener. An empty opener makes the button or action do nothing.
    accManageOpener() = std::move(opener);
}

void SetAutoBackupOpener(FormOpener opener)
{
    autoBackupOpener() = std::move(opener);
}

// There is no maximise button, so the fixed-size window cannot be maximised.
TSrvMainForm::TSrvMainForm(TLinkData& link, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint
                          | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint
                          | Qt::WindowCloseButtonHint),
      link_(link)
{
    // Every part is a child of this window and goes with it, so the link must outlive the window.
    const ServerParts parts = CreateServerParts(link_, this);
    service_ = parts.service;
    serviceThread_ = parts.serviceThread;
    sequencer_ = parts.sequencer;
    endpoint_ = parts.endpoint;

    // The order matters: ConnectHandlers needs the widgets and actions, and FormCreate starts the
    // sequencer only after every handler is connected.
    CreateComponents();
    CreateActions();
    ConnectHandlers();
    FormCreate();
}

TSrvMainForm::~TSrvMainForm() = default;

// The sequencer owns the timer; this only hands it out.
QTimer* TSrvMainForm::TimerServer() const
{
    return sequencer_->TimerServer();
}

void TSrvMainForm::CreateComponents()
{
    setFixedSize(kClientWidth, kClientHeight);
    setFont(SongFontPixels(12));

    PanelTop = Named(new QWidget(this), "PanelTop");
    PanelTop->setGeometry(0, 0, kClientWidth, 85);
    // Placeholder text. FormCreate sets the edition's text and centres it.
    LabelVersionKind
        = Named(new QLabel(QStringLiteral("蓝鹊商贸服务器"), PanelTop), "LabelVersionKind");
    QFont heading = SongFontPixels(29);
    heading.setBold(true);
    LabelVersionKind->setFont(heading);
    LabelVersionKind->move(0, 28);

    GroupBox1 = NewBox("GroupBox1", QStringLiteral("服务状态"), 96, 49, this);
    Label1 = NewLabel("Label1", QStringLiteral("当前状态："), 16, 22, GroupBox1);
    lbState = Named(new QLabel(QStringLiteral("未启动"), GroupBox1), "lbState");
    lbState->setGeometry(84, 22, 120, 14);
    btnState = NewButton("btnState", QStringLiteral("启动(&R)"), 259, 14, kButtonWidth, GroupBox1);

    GroupBox2 = NewBox("GroupBox2", QStringLiteral("客户端连接"), 152, 97, this);
    Label3 = NewLabel("Label3", QStringLiteral("已连接的用户数："), 16, 24, GroupBox2);
    lbActiveCount = Named(new QLabel(QStringLiteral("0"), GroupBox2), "lbActiveCount");
    lbActiveCount->setGeometry(112, 24, 80, 14);
    btnClients
        = NewButton("btnClients", QStringLiteral("用户列表(&C)"), 260, 18, kButtonWidth, GroupBox2);
    btnDisconnAllUser = NewButton("btnDisconnAllUser", QStringLiteral("断开所有用户"), 260, 56,
                                  kButtonWidth, GroupBox2);

    GroupBox3 = NewBox("GroupBox3", QStringLiteral("服务器端口号维护"), 256, 49, this);
    Label9 = NewLabel("Label9", QStringLiteral("服务器端口号："), 16, 22, GroupBox3);
    // Shown until the sequencer's first portChanged, which comes at start-up or at a port change.
    LabelPort = Named(new QLabel(QStringLiteral("70813"), GroupBox3), "LabelPort");
    LabelPort->setGeometry(100, 22, 80, 14);
    btnChangePort = NewButton("btnChangePort", QStringLiteral("更改端口号"), 259, 14, kButtonWidth,
                              GroupBox3);

    GroupBox4 = NewBox("GroupBox4", QStringLiteral("系统维护"), 312, 73, this);
    Label2 = NewLabel("Label2", QStringLiteral("备份，恢复，新建账套请点击“账套管理”。"), 12, 18,
                      GroupBox4);
    btnAccManage = NewButton("btnAccManage", QStringLiteral("账套管理(&M)"), 260, 12, kButtonWidth,
                             GroupBox4);
    btnLog = NewButton("btnLog", QStringLiteral("登录日志(&L)"), 260, 40, kButtonWidth, GroupBox4);
    btnSQLVersion = NewButton("btnSQLVersion", QStringLiteral("查看Microsoft SQL Server版本号"), 12,
                              40, 221, GroupBox4);

    // Done after all the contents exist, since FitIntoFrame moves each box's direct children.
    for (QGroupBox* box : {GroupBox1, GroupBox2, GroupBox3, GroupBox4})
        FitIntoFrame(box);

    // Below the last box: where input from clients that is not a record is reported.
    StatusBar = Named(new QStatusBar(this), "StatusBar");
    StatusBar->setSizeGripEnabled(false);
    // Placed by hand at the bottom edge, because the window has no layout.
    StatusBar->setGeometry(0, kClientHeight - kStatusHeight, kClientWidth, kStatusHeight);
}

void TSrvMainForm::CreateActions()
{
    StartAction = Named(new QAction(QStringLiteral("启动服务(&S)"), this), "StartAction");
    PauseAction = Named(new QAction(QStringLiteral("暂停服务(&P)"), this), "PauseAction");
    ExitAction = Named(new QAction(QStringLiteral("退出(&X)"), this), "ExitAction");
    ShowWindowAction = Named(new QAction(QStringLiteral("显示窗口(&W)"), this), "ShowWindowAction");
    AutoBackupAction
        = Named(new QAction(QStringLiteral("自动备份设置(&B)..."), this), "AutoBackupAction");
    // Its text is set by ShowLastBackupPass. Disabled, it only informs.
    LastBackupAction = Named(new QAction(this), "LastBackupAction");
    LastBackupAction->setEnabled(false);
    popmnuTrayIcon = Named(new QMenu(this), "popmnuTrayIcon");
    popmnuTrayIcon->addAction(ShowWindowAction);
    popmnuTrayIcon->addAction(StartAction);
    popmnuTrayIcon->addAction(PauseAction);
    popmnuTrayIcon->addSeparator();
    popmnuTrayIcon->addAction(AutoBackupAction);
    popmnuTrayIcon->addAction(LastBackupAction);
    popmnuTrayIcon->addSeparator();
    popmnuTrayIcon->addAction(ExitAction);
    // The window's own menu: its layout has no place for another button.
    addAction(AutoBackupAction);
    addAction(LastBackupAction);
    // A right-click on the window shows the window's own actions, which are the two backup
    // entries.
    setContextMenuPolicy(Qt::ActionsContextMenu);

    // Index 0 is started and 1 is stopped, as SetTrayPicture and ShowServiceState use them.
    ImageList = {TrayPicture(0), TrayPicture(1)};
    TrayIcon_ = Named(new QSystemTrayIcon(this), "TrayIcon");
    TrayIcon_->setContextMenu(popmnuTrayIcon);
}

void TSrvMainForm::ConnectHandlers()
{
    connect(btnState, &QPushButton::clicked, this, &TSrvMainForm::btnStateClick);
    connect(btnClients, &QPushButton::clicked, this, &TSrvMainForm::btnClientsClick);
    connect(btnDisconnAllUser, &QPushButton::clicked, this, &TSrvMainForm::btnDisconnAllUserClick);
    connect(btnChangePort, &QPushButton::clicked, this, &TSrvMainForm::btnChangePortClick);
    connect(btnAccManage, &QPushButton::clicked, this, &TSrvMainForm::btnAccManageClick);
    connect(btnLog, &QPushButton::clicked, this, &TSrvMainForm::btnLogClick);
    connect(btnSQLVersion, &QPushButton::clicked, this, &TSrvMainForm::btnSQLVersionClick);
    connect(StartAction, &QAction::triggered, this, &TSrvMainForm::StartActionExecute);
    connect(PauseAction, &QAction::triggered, this, &TSrvMainForm::PauseActionExecute);
    connect(ExitAction, &QAction::triggered, this, &TSrvMainForm::ExitActionExecute);
    connect(ShowWindowAction, &QAction::triggered, this, &TSrvMainForm::ShowWindowActionExecute);
    connect(AutoBackupAction, &QAction::triggered, this, &TSrvMainForm::AutoBackupActionExecute);
    connect(TrayIcon_, &QSystemTrayIcon::activated, this,
            [this](QSystemTrayIcon::ActivationReason reason) {
                // Only a single click shows the window. The context menu comes from
                // setContextMenu.
                if (reason == QSystemTrayIcon::Trigger)
                    TrayIconClick();
            });

    // UpdateActiveDisplay reads the listening state and the count from the service itself.
    connect(serviceThread_, &ClientServiceThread::activeCountChanged, this,
            &TSrvMainForm::UpdateActiveDisplay);
    connect(service_, &ClientService::badRecord, this, &TSrvMainForm::ShowBadRecord);
    connect(sequencer_, &TServerSequencer::serviceStateChanged, this,
            &TSrvMainForm::ShowServiceState);
    connect(sequencer_, &TServerSequencer::portChanged, this, &TSrvMainForm::ShowPort);
    // The database endpoint's port or why it could not open: the status bar says it once,
    // the port label's tooltip keeps it.
    connect(endpoint_, &TTdsEndpoint::stateChanged, this, [this](const QString& text) {
        LabelPort->setToolTip(text);
        // While a start-up backup shortfall is shown, it keeps the status bar; the tooltip still
        // gets the text.
        if (!backupShortShown_)
            StatusBar->showMessage(text);
    });
    connect(sequencer_, &TServerSequencer::startupFailed, this, [] {
        // Queued, so the exit happens after the sequencer's StartUp has returned, not inside it.
        QMetaObject::invokeMethod(
            qApp, [] { QCoreApplication::exit(0); }, Qt::QueuedConnection);
    });
}

void TSrvMainForm::FormCreate()
{
    // Uses the edition that was set at program start.
    const EditionTexts texts = EditionTextsFor(EditionCode);
    setWindowTitle(texts.caption);
    // The task-bar title. Not the application display name: Qt would append that to the
    // caption of every window, and the captions are fixed texts.
    setWindowIconText(texts.applicationTitle);
    LabelVersionKind->setText(texts.versionKind);
    LabelVersionKind->adjustSize();
    // Centred only after the text is set, because the label's width depends on the text.
    LabelVersionKind->move((width() - LabelVersionKind->width()) / 2, LabelVersionKind->y());
    setObjectName(texts.windowClassName);
    CentreOnScreen(this);

    SetTrayPicture(0);
    // Without a tray the icon stays hidden, and changeEvent then keeps a minimised window in the
    // task bar.
    if (QSystemTrayIcon::isSystemTrayAvailable())
        TrayIcon_->show();
    UpdateActiveDisplay();
    // Started last. Its first tick comes FirstInterval later, by which time the window is set up.
    sequencer_->Begin();
    ShowLastBackupPass(ShownAt::Start);
}

void TSrvMainForm::SetTrayPicture(int index)
{
    trayPicture_ = index;
    // The tray and the window always show the same picture.
    TrayIcon_->setIcon(ImageList.at(index));
    setWindowIcon(ImageList.at(index));
}

void TSrvMainForm::UpdateActiveDisplay()
{
    const bool listening = service_->IsListening();
    const int count = service_->ActiveCount();
    // Shows 0 while stopped, even if the service still reports a count.
    lbActiveCount->setText(listening && count > 0 ? QString::number(count) : QStringLiteral("0"));
    TrayIcon_->setToolTip(TrayHint(listening, count));
}

void TSrvMainForm::ShowServiceState(bool listening)
{
    // 0 is the started picture and 1 the stopped one.
    SetTrayPicture(listening ? 0 : 1);
    UpdateActiveDisplay();
    if (listening) {
        lbState->setText(QStringLiteral("已启动"));
        SetTextColour(lbState, QColor(0, 128, 0));
        btnState->setText(QStringLiteral("停止(&R)"));
    } else {
        lbState->setText(QStringLiteral("停止"));
        SetTextColour(lbState, QColor(255, 0, 0));
        btnState->setText(QStringLiteral("启动(&R)"));
    }
}

void TSrvMainForm::ShowBadRecord(const QString& peer)
{
    // A line in the status bar, never a box: a client must not be able to stack dialogs on
    // the server or hold up the service.
    StatusBar->showMessage(ShortRecordText() + QStringLiteral("（") + peer + QStringLiteral("）"));
}

void TSrvMainForm::ShowAutoBackupLine(const QString& line)
{
    // A new backup line ends the start-up shortfall's hold on the status bar, so endpoint lines
    // may replace it again.
    backupShortShown_ = false;
    StatusBar->showMessage(line);
    ShowLastBackupPass(ShownAt::Later);
    // Only lines that do not report a successful backup also pop up a tray balloon, and only while
    // the tray icon is shown.
    if (!IsBackedUpLine(line) && TrayIcon_->isVisible())
        TrayIcon_->showMessage(QStringLiteral("自动备份"), line, QSystemTrayIcon::Warning);
}

// The menus always say how the last pass went; at the start a pass that fell short is also
// in the status bar, since the operator may not have been there to see it.
void TSrvMainForm::ShowLastBackupPass(ShownAt when)
{
    // Read each time, so the menu follows any pass made since.
    const TBackupPassReport last = ReadLastBackupPass();
    LastBackupAction->setText(LastPassSummary(last));
    // The endpoint's start-up line, kept in the port's tooltip, does not push it out.
    if (when == ShownAt::Start && last.At.isValid() && PassFellShort(last)) {
        StatusBar->showMessage(LastPassSummary(last));
        backupShortShown_ = true;
    }
}

void TSrvMainForm::ShowPort(int port)
{
    LabelPort->setText(QString::number(port));
}

void TSrvMainForm::WMRestoreServer()
{
    // A window that is hidden in the tray or minimised is restored first; raise and activate then
    // bring it forward.
    if (isMinimized() || !isVisible()) {
        showNormal();
    }
    raise();
    activateWindow();
}

void TSrvMainForm::btnStateClick()
{
    sequencer_->ToggleService();
}

void TSrvMainForm::btnClientsClick()
{
    // A closed account-list connection is passed as null instead of as a closed connection.
    dataaccess::Connection* accList = link_.AccListDB().isOpen() ? &link_.AccListDB() : nullptr;
    TSrvActiveLogForm form(accList, this);
    form.exec();
}

void TSrvMainForm::btnLogClick()
{
    dataaccess::Connection* accList = link_.AccListDB().isOpen() ? &link_.AccListDB() : nullptr;
    TSrvClientLogForm form(accList, this);
    form.exec();
}

void TSrvMainForm::btnDisconnAllUserClick()
{
    // Nothing is asked when the service is stopped or has no clients.
    if (!service_->IsListening() || service_->ActiveCount() <= 0)
        return;
    if (AskYesNo(QStringLiteral("是否确认断开与所有客户端的联接？"), QStringLiteral("询问"))
        != Answer::Yes)
        return;
    service_->DisconnectAll();
}

void TSrvMainForm::btnChangePortClick()
{
    // The port changes only while the service is stopped, and ChangePort applies it at the next
    // start.
    if (service_->IsListening()) {
        ShowInfo(QStringLiteral("请先停止服务后，再执行\"更改端口号\"。"), QStringLiteral("提示"));
        return;
    }
    TSrvNewPortForm dialog(this);
    if (dialog.exec() != QDialog::Accepted)
        return;
    // The new port is stored only after the operator confirms the warning. ChangePort itself
    // reports a write failure.
    if (AskYesNo(
            QStringLiteral("服务器端口号更改后，客户端程序在登录时，相应的端口号都必须随着更改，"
                           "并且要与新的服务器端口号保持一致，是否继续更改服务器端口号？"),
            QStringLiteral("询问"))
        == Answer::Yes)
        sequencer_->ChangePort(dialog.NewPort);
}

void TSrvMainForm::btnAccManageClick()
{
    // Account management needs the service to be stopped.
    if (service_->IsListening()) {
        ShowInfo(QStringLiteral("请先停止服务后，再执行\"账套管理\"。"), QStringLiteral("提示"));
        return;
    }
    // When no opener is set, the click does nothing.
    if (accManageOpener())
        accManageOpener()(this);
}

void TSrvMainForm::btnSQLVersionClick()
{
    sequencer_->ShowSQLServerVersion();
}

void TSrvMainForm::StartActionExecute()
{
    // The tray actions go straight to SetServiceActive, so unlike the state button they skip the
    // database-running check.
    sequencer_->SetServiceActive(true);
}

void TSrvMainForm::PauseActionExecute()
{
    sequencer_->SetServiceActive(false);
}

void TSrvMainForm::ExitActionExecute()
{
    // Goes through closeEvent, so the tray's exit asks the same questions as the window's close
    // button.
    close();
}

void TSrvMainForm::ShowWindowActionExecute()
{
    showNormal();
    raise();
    activateWindow();
}

void TSrvMainForm::AutoBackupActionExecute()
{
    if (autoBackupOpener())
        autoBackupOpener()(this);
    // Refreshed after the settings form, whether or not an opener ran.
    ShowLastBackupPass(ShownAt::Later);
}

void TSrvMainForm::TrayIconClick()
{
    ShowWindowActionExecute();
}

bool TSrvMainForm::FormClose()
{
    // With any client connected, the window refuses to close and asks nothing.
    const int count = service_->ActiveCount();
    if (count > 0) {
        ShowInfo(QStringLiteral("当前服务器共有") + QString::number(count)
                     + QStringLiteral("个活动连接，")
                     + QStringLiteral("请先断开所有用户连接后再退出。"),
                 QStringLiteral("提示"));
        return false;
    }
    if (AskYesNo(QStringLiteral("确定退出《") + LabelVersionKind->text() + QStringLiteral("》吗？"),
                 QStringLiteral("询问"))
        != Answer::Yes)
        return false;
    // Clients may have logged in while the question was open; if the operator then keeps
    // them connected, the program keeps running for them.
    sequencer_->SetServiceActive(false);
    return !sequencer_->IsServiceActive();
}

void TSrvMainForm::StopForSignal()
{
    // The timer is stopped first, so no later tick can run start-up or reconcile after the stop.
    sequencer_->TimerServer()->stop();
    // No questions are asked: a signal ends the program even with clients connected.
    sequencer_->StopForExit();
    TrayIcon_->hide();
    emit exitAgreed();
}

void TSrvMainForm::closeEvent(QCloseEvent* event)
{
    // When the operator declines or clients remain, the event is ignored and the window stays
    // open.
    if (FormClose()) {
        TrayIcon_->hide();
        event->accept();
        emit exitAgreed();
    } else {
        event->ignore();
    }
}

void TSrvMainForm::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    // Acts only on a change that left the window minimised. The hide is deferred to the next turn
    // of the event loop, after the minimise itself has been handled.
    if (event->type() != QEvent::WindowStateChange || !isMinimized())
        return;
    // Only where a tray icon can bring it back does the window leave the task bar.
    if (TrayIcon_->isVisible())
        QTimer::singleShot(0, this, &QWidget::hide);
}
