/*
 * The automatic-backup settings dialog. ShowSchedule copies the stored schedule into the widgets
 * and EnteredSchedule reads them back. btnOKClick checks the codes against the account list and
 * the folder on disk before calling WriteBackupSchedule, and the dialog closes with OK only once
 * the write succeeds. ShowLastRun reports the last pass, in red when it fell short, and
 * AddAutoBackupAction hangs the dialog on a window's context menu.
 */
#include "accounts/forms/SrvAutoBackup.h"

#include "accounts/AccountRestore.h"
#include "accounts/AccountTransfer.h"
#include "common/Prompter.h"
#include "widgets/FormLook.h"

#include <QAction>
#include <QCheckBox>
#include <QDir>
#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTimeEdit>
#include <QVBoxLayout>

namespace {

// Returns the same pointer it names, so creating and naming a widget fit in one expression.
template <typename T> T* Named(T* widget, const char* name)
{
    widget->setObjectName(QLatin1String(name));
    return widget;
}

const QString InfoCaption = QStringLiteral("提示");

// A time typed over the whole selected time starts at the hour: a plain time edit would take
// the first digit for the hour alone and "21:16" for 02:16.
class TTypedTimeEdit : public QTimeEdit {
public:
    using QTimeEdit::QTimeEdit;

protected:
    void keyPressEvent(QKeyEvent* event) override
    {
        const QString typed = event->text();
        // True only when the selection covers the whole text, for example all of "02:16".
        const bool overWhole
            = lineEdit()->hasSelectedText() && lineEdit()->selectedText() == lineEdit()->text();
        // Only a digit moves to the hour section; every key, digit or not, still goes to the base
        // class below.
        if (overWhole && !typed.isEmpty() && typed.front().isDigit())
            setSelectedSection(QDateTimeEdit::HourSection);
        QTimeEdit::keyPressEvent(event);
    }
};
// The minimum width of the folder field, in pixels.
constexpr int FolderFieldWidth = 360;

}  // namespace

TSrvAutoBackupForm::TSrvAutoBackupForm(TLinkData& link, QWidget* parent)
    : QDialog(parent),
      FLink(link)
{
    setObjectName(QStringLiteral("SrvAutoBackupForm"));
    setWindowTitle(QStringLiteral("自动备份设置"));
    setFont(SongFontPixels(12));
    CreateComponents();
    // The stored schedule fills the widgets at construction, so Cancel leaves it as it was.
    ShowSchedule(ReadBackupSchedule());
    ShowLastRun();
}

// A failure of the last pass stays in sight here, not only in the log.
void TSrvAutoBackupForm::ShowLastRun()
{
    const TBackupPassReport last = ReadLastBackupPass();
    // An invalid time means that no pass has been recorded.
    if (!last.At.isValid()) {
        LabelLastRun->setText(QStringLiteral("尚未进行过自动备份。"));
        return;
    }
    const bool failed = PassFellShort(last);
    // The heading carries the time and, for a pass that fell short, a marker, followed by one line
    // per entry of Lines. Empty Lines gives the no-account-sets text instead.
    LabelLastRun->setText(QStringLiteral("上次自动备份(%1)%2：\n")
                              .arg(last.At.toString(QStringLiteral("yyyy-MM-dd HH:mm")),
                                   failed ? QStringLiteral("未全部完成") : QString())
                          + (last.Lines.isEmpty() ? QStringLiteral("没有要备份的账套。")
                                                  : last.Lines.join(QLatin1Char('\n'))));
    // An empty style sheet clears the red left by nothing else, keeping the normal colour for a
    // pass that did not fail.
    LabelLastRun->setStyleSheet(failed ? QStringLiteral("color: #b00000;") : QString());
}

void TSrvAutoBackupForm::CreateComponents()
{
    ckbEnabled
        = Named(new QCheckBox(QStringLiteral("服务器运行时每天自动备份账套"), this), "ckbEnabled");
    dtpTime = Named(new TTypedTimeEdit(this), "dtpTime");
    dtpTime->setDisplayFormat(QStringLiteral("HH:mm"));
    rbAllSets = Named(new QRadioButton(QStringLiteral("全部账套"), this), "rbAllSets");
    rbChosenSets = Named(new QRadioButton(QStringLiteral("指定账套代号(用逗号分隔)："), this),
                         "rbChosenSets");
    EditCodes = Named(new QLineEdit(this), "EditCodes");
    EditFolder = Named(new QLineEdit(this), "EditFolder");
    EditFolder->setMinimumWidth(FolderFieldWidth);
    btnBrowse = Named(new QPushButton(QStringLiteral("浏览(&B)..."), this), "btnBrowse");
    // Without autoDefault, Enter in the fields does not press Browse.
    btnBrowse->setAutoDefault(false);
    LabelNote = Named(new QLabel(QStringLiteral("自动备份只在服务器程序运行时进行；备份结果记入"
                                                "日志。"),
                                 this),
                      "LabelNote");
    LabelNote->setWordWrap(true);
    LabelLastRun = Named(new QLabel(this), "LabelLastRun");
    LabelLastRun->setWordWrap(true);
    LabelLastRun->setTextInteractionFlags(Qt::TextSelectableByMouse);
    SpinEditKeep = Named(new QSpinBox(this), "SpinEditKeep");
    // Keeps from 1 to 999; QSpinBox clamps a stored value outside that range.
    SpinEditKeep->setRange(1, 999);
    btnOK = Named(new QPushButton(QStringLiteral("确定(&O)"), this), "btnOK");
    btnCancel = Named(new QPushButton(QStringLiteral("取消(&C)"), this), "btnCancel");

    auto* form = new QFormLayout;
    form->addRow(ckbEnabled);
    form->addRow(QStringLiteral("备份时间："), dtpTime);
    form->addRow(rbAllSets);
    form->addRow(rbChosenSets, EditCodes);
    auto* folderRow = new QHBoxLayout;
    folderRow->addWidget(EditFolder, 1);
    folderRow->addWidget(btnBrowse);
    form->addRow(QStringLiteral("备份文件夹："), folderRow);
    form->addRow(QStringLiteral("每个账套保留备份数："), SpinEditKeep);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btnOK);
    buttons->addWidget(btnCancel);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(LabelNote);
    layout->addWidget(LabelLastRun);
    layout->addLayout(buttons);

    connect(btnOK, &QPushButton::clicked, this, &TSrvAutoBackupForm::btnOKClick);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(btnBrowse, &QPushButton::clicked, this, &TSrvAutoBackupForm::btnBrowseClick);
    // Keeps EditCodes enabled only while rbChosenSets is checked. toggled fires only on a change,
    // so ShowSchedule also sets the state directly.
    connect(rbChosenSets, &QRadioButton::toggled, EditCodes, &QLineEdit::setEnabled);
}

void TSrvAutoBackupForm::ShowSchedule(const TBackupSchedule& schedule)
{
    ckbEnabled->setChecked(schedule.State == TScheduleState::On);
    dtpTime->setTime(schedule.TimeOfDay);
    // An empty code list stands for every account set.
    rbAllSets->setChecked(schedule.Codes.isEmpty());
    rbChosenSets->setChecked(!schedule.Codes.isEmpty());
    EditCodes->setEnabled(!schedule.Codes.isEmpty());
    // Codes are joined with commas, the same form EnteredSchedule splits.
    EditCodes->setText(schedule.Codes.join(QLatin1Char(',')));
    // An empty stored folder shows BackupFolder(). EnteredSchedule turns that text back into
    // empty, so the default folder is stored as empty.
    EditFolder->setText(schedule.Folder.isEmpty() ? BackupFolder() : schedule.Folder);
    SpinEditKeep->setValue(schedule.Keep);
}

TBackupSchedule TSrvAutoBackupForm::EnteredSchedule() const
{
    TBackupSchedule schedule;
    schedule.State = ckbEnabled->isChecked() ? TScheduleState::On : TScheduleState::Off;
    schedule.TimeOfDay = dtpTime->time();
    // Codes are read only for chosen sets; with all sets the list stays empty. For example, " A,
    // ,B " gives A and B.
    if (rbChosenSets->isChecked())
        for (const QString& code : EditCodes->text().split(QLatin1Char(',')))
            if (!code.trimmed().isEmpty())
                schedule.Codes << code.trimmed();
    schedule.Folder
        = EditFolder->text().trimmed() == BackupFolder() ? QString() : EditFolder->text().trimmed();
    schedule.Keep = SpinEditKeep->value();
    return schedule;
}

void TSrvAutoBackupForm::btnOKClick()
{
    const TBackupSchedule schedule = EnteredSchedule();
    // Because blanks were dropped, an entry of only commas also counts as no codes.
    if (rbChosenSets->isChecked() && schedule.Codes.isEmpty()) {
        ShowInfo(QStringLiteral("请输入要自动备份的账套代号。"), InfoCaption);
        EditCodes->setFocus();
        return;
    }
    // The codes are checked first, and the folder only if they pass. The folder check uses the
    // trimmed text rather than schedule.Folder, which is empty for the default folder, and it may
    // create the folder.
    if (!CheckCodes(schedule.Codes) || !CheckFolder(EditFolder->text().trimmed()))
        return;
    // A failed write keeps the dialog open with the entries as typed.
    if (!WriteBackupSchedule(schedule)) {
        ShowInfo(QStringLiteral("保存自动备份设置失败。"), InfoCaption);
        return;
    }
    accept();
}

// Every code names a listed account set: a code that is not would be skipped every night.
bool TSrvAutoBackupForm::CheckCodes(const QStringList& codes)
{
    for (const QString& code : codes) {
        // If FindAccListCode throws, its message is shown and the whole check fails.
        TAccListState state = TAccListState::Absent;
        try {
            state = FindAccListCode(FLink, code);
        } catch (const std::exception& e) {
            ShowInfo(QString::fromStdString(e.what()), InfoCaption);
            return false;
        }
        // Any state but Listed is refused, including a set in the recycle bin.
        if (state == TAccListState::Listed)
            continue;
        ShowInfo(QStringLiteral("账套代号为\"%1\"的账套不存在(或在账套回收站内)，请重新输入。")
                     .arg(code),
                 InfoCaption);
        EditCodes->setFocus();
        return false;
    }
    return true;
}

// The folder exists, or is made now: one that cannot be would fail every backup unseen.
bool TSrvAutoBackupForm::CheckFolder(const QString& folder)
{
    const QFileInfo info(folder);
    // Empty and relative paths are refused before mkpath runs. mkpath also succeeds for an
    // existing folder, so the path is then checked to be a directory and writable.
    const bool usable = !folder.isEmpty() && info.isAbsolute() && QDir().mkpath(folder)
                        && QFileInfo(folder).isDir() && QFileInfo(folder).isWritable();
    if (usable)
        return true;
    ShowInfo(QStringLiteral("备份文件夹\"%1\"不存在并且无法创建，请重新选择。")
                 .arg(QDir::toNativeSeparators(folder)),
             InfoCaption);
    EditFolder->setFocus();
    return false;
}

void TSrvAutoBackupForm::btnBrowseClick()
{
    const QString chosen
        = ChooseFolder(QStringLiteral("选择备份文件夹"), EditFolder->text().trimmed());
    if (!chosen.isEmpty())
        EditFolder->setText(QDir::toNativeSeparators(chosen));
}

void ShowAutoBackupSettings(TLinkData& link, QWidget* owner)
{
    TSrvAutoBackupForm form(link, owner);
    form.exec();
}

void AddAutoBackupAction(QWidget* window, TLinkData& link)
{
    // The action is parented to the window, so it lives as long as the window.
    auto* action = new QAction(QStringLiteral("自动备份设置..."), window);
    action->setObjectName(QStringLiteral("actAutoBackup"));
    // The link is captured by reference and must outlive the window. Using the window as context
    // drops the connection when the window is destroyed.
    QObject::connect(action, &QAction::triggered, window,
                     [window, &link] { ShowAutoBackupSettings(link, window); });
    window->addAction(action);
    // With ActionsContextMenu, a right-click shows the window's actions.
    window->setContextMenuPolicy(Qt::ActionsContextMenu);
}
