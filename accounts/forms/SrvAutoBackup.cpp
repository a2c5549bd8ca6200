#include "accounts/forms/SrvAutoBackup.h"

#include "accounts/AccountTransfer.h"
#include "common/Prompter.h"
#include "widgets/FormLook.h"

#include <QAction>
#include <QCheckBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTimeEdit>
#include <QVBoxLayout>

namespace {

template <typename T> T* Named(T* widget, const char* name)
{
    widget->setObjectName(QLatin1String(name));
    return widget;
}

}  // namespace

TSrvAutoBackupForm::TSrvAutoBackupForm(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("SrvAutoBackupForm"));
    setWindowTitle(QStringLiteral("自动备份设置"));
    setFont(SongFontPixels(12));
    CreateComponents();
    ShowSchedule(ReadBackupSchedule());
}

void TSrvAutoBackupForm::CreateComponents()
{
    ckbEnabled
        = Named(new QCheckBox(QStringLiteral("服务器运行时每天自动备份账套"), this), "ckbEnabled");
    dtpTime = Named(new QTimeEdit(this), "dtpTime");
    dtpTime->setDisplayFormat(QStringLiteral("HH:mm"));
    rbAllSets = Named(new QRadioButton(QStringLiteral("全部账套"), this), "rbAllSets");
    rbChosenSets = Named(new QRadioButton(QStringLiteral("指定账套代号(用逗号分隔)："), this),
                         "rbChosenSets");
    EditCodes = Named(new QLineEdit(this), "EditCodes");
    EditFolder = Named(new QLineEdit(this), "EditFolder");
    SpinEditKeep = Named(new QSpinBox(this), "SpinEditKeep");
    SpinEditKeep->setRange(1, 999);
    btnOK = Named(new QPushButton(QStringLiteral("确定(&O)"), this), "btnOK");
    btnCancel = Named(new QPushButton(QStringLiteral("取消(&C)"), this), "btnCancel");

    auto* form = new QFormLayout;
    form->addRow(ckbEnabled);
    form->addRow(QStringLiteral("备份时间："), dtpTime);
    form->addRow(rbAllSets);
    form->addRow(rbChosenSets, EditCodes);
    form->addRow(QStringLiteral("备份文件夹："), EditFolder);
    form->addRow(QStringLiteral("每个账套保留备份数："), SpinEditKeep);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btnOK);
    buttons->addWidget(btnCancel);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addLayout(buttons);

    connect(btnOK, &QPushButton::clicked, this, &TSrvAutoBackupForm::btnOKClick);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(rbChosenSets, &QRadioButton::toggled, EditCodes, &QLineEdit::setEnabled);
}

void TSrvAutoBackupForm::ShowSchedule(const TBackupSchedule& schedule)
{
    ckbEnabled->setChecked(schedule.State == TScheduleState::On);
    dtpTime->setTime(schedule.TimeOfDay);
    rbAllSets->setChecked(schedule.Codes.isEmpty());
    rbChosenSets->setChecked(!schedule.Codes.isEmpty());
    EditCodes->setEnabled(!schedule.Codes.isEmpty());
    EditCodes->setText(schedule.Codes.join(QLatin1Char(',')));
    EditFolder->setText(schedule.Folder.isEmpty() ? BackupFolder() : schedule.Folder);
    SpinEditKeep->setValue(schedule.Keep);
}

TBackupSchedule TSrvAutoBackupForm::EnteredSchedule() const
{
    TBackupSchedule schedule;
    schedule.State = ckbEnabled->isChecked() ? TScheduleState::On : TScheduleState::Off;
    schedule.TimeOfDay = dtpTime->time();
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
    if (rbChosenSets->isChecked() && schedule.Codes.isEmpty()) {
        ShowInfo(QStringLiteral("请输入要自动备份的账套代号。"), QStringLiteral("提示"));
        return;
    }
    if (!WriteBackupSchedule(schedule)) {
        ShowInfo(QStringLiteral("保存自动备份设置失败。"), QStringLiteral("提示"));
        return;
    }
    accept();
}

void AddAutoBackupAction(QWidget* window)
{
    auto* action = new QAction(QStringLiteral("自动备份设置..."), window);
    action->setObjectName(QStringLiteral("actAutoBackup"));
    QObject::connect(action, &QAction::triggered, window, [window] {
        TSrvAutoBackupForm form(window);
        form.exec();
    });
    window->addAction(action);
    window->setContextMenuPolicy(Qt::ActionsContextMenu);
}
