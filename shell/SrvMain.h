#pragma once
// The operator's console: service state, client count, port, and the way to every other
// window; a tray icon stands for the program while the window is minimised.
#include <QIcon>
#include <QList>
#include <QWidget>

#include <functional>

class ClientService;
class ClientServiceThread;
class QAction;
class QGroupBox;
class QLabel;
class QMenu;
class QStatusBar;
class QPushButton;
class QSystemTrayIcon;
class QTimer;
class TLinkData;
class TServerSequencer;
class TTdsEndpoint;

// The texts that depend on the edition code.
struct EditionTexts {
    QString caption;           // window caption
    QString applicationTitle;  // task-bar title
    QString versionKind;       // the large heading
    QString windowClassName;   // names the single-instance socket
};
EditionTexts EditionTextsFor(int editionCode);

// "蓝鹊商贸管理软件-服务器", with the count of active connections while the service runs.
QString TrayHint(bool listening, int activeCount);

// Pictures of the tray icon: 0 service started, 1 service stopped.
QIcon TrayPicture(int index);

// Opens the account-set manager owned by the given window; installed by whoever provides it.
using FormOpener = std::function<void(QWidget* owner)>;
void SetAccManageOpener(FormOpener opener);
// Opens the automatic-backup settings owned by the given window.
void SetAutoBackupOpener(FormOpener opener);

class TSrvMainForm : public QWidget {
    Q_OBJECT
public:
    explicit TSrvMainForm(TLinkData& link, QWidget* parent = nullptr);
    ~TSrvMainForm() override;

    ClientService& Service() { return *service_; }
    TServerSequencer& Sequencer() { return *sequencer_; }
    QTimer* TimerServer() const;
    QSystemTrayIcon* TrayIcon() const { return TrayIcon_; }
    int TrayPictureIndex() const { return trayPicture_; }

    void UpdateActiveDisplay();
    // If minimised, restore; otherwise bring to the front.
    void WMRestoreServer();

    // The closing rule: true when the window may close (the service has then stopped).
    bool FormClose();
    // A stop signal: the service stops without asking (open log rows closed), then the
    // program ends.
    void StopForSignal();
    // A line of the automatic backups: in the status bar, and one that tells of no backup
    // also from the tray, so a failure is seen while the window waits there.
    void ShowAutoBackupLine(const QString& line);

signals:
    // The closing rule agreed: the program ends, even while the window is hidden in the tray.
    void exitAgreed();

protected:
    void closeEvent(QCloseEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void btnStateClick();
    void btnClientsClick();
    void btnDisconnAllUserClick();
    void btnChangePortClick();
    void btnAccManageClick();
    void btnLogClick();
    void btnSQLVersionClick();
    void StartActionExecute();
    void PauseActionExecute();
    void ExitActionExecute();
    void ShowWindowActionExecute();
    void TrayIconClick();
    void AutoBackupActionExecute();
    enum class ShownAt { Start, Later };
    void ShowLastBackupPass(ShownAt when);

    void CreateComponents();
    void CreateActions();
    void ConnectHandlers();
    void FormCreate();
    void SetTrayPicture(int index);
    void ShowServiceState(bool listening);
    void ShowPort(int port);
    void ShowBadRecord(const QString& peer);

    TLinkData& link_;
    ClientService* service_;
    ClientServiceThread* serviceThread_;
    TServerSequencer* sequencer_;
    TTdsEndpoint* endpoint_;
    int trayPicture_ = 0;
    bool backupShortShown_ = false;

    QWidget* PanelTop;
    QLabel* LabelVersionKind;
    QGroupBox* GroupBox1;
    QLabel* Label1;
    QLabel* lbState;
    QPushButton* btnState;
    QGroupBox* GroupBox2;
    QLabel* Label3;
    QLabel* lbActiveCount;
    QPushButton* btnClients;
    QPushButton* btnDisconnAllUser;
    QGroupBox* GroupBox3;
    QLabel* Label9;
    QLabel* LabelPort;
    QPushButton* btnChangePort;
    QGroupBox* GroupBox4;
    QLabel* Label2;
    QPushButton* btnAccManage;
    QPushButton* btnLog;
    QPushButton* btnSQLVersion;
    QStatusBar* StatusBar;
    QAction* StartAction;
    QAction* PauseAction;
    QAction* ExitAction;
    QAction* ShowWindowAction;
    QAction* AutoBackupAction;
    QAction* LastBackupAction;
    QMenu* popmnuTrayIcon;
    QSystemTrayIcon* TrayIcon_;
    QList<QIcon> ImageList;
};
