#include "shell/SrvNewPort.h"

#include "widgets/FormLook.h"
#include "common/Prompter.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace {

constexpr int kHighestPort = 65535;

}  // namespace

PortCheck CheckPortText(const QString& text, int& port)
{
    bool isInteger = false;
    const qlonglong value = text.trimmed().toLongLong(&isInteger, 10);
    if (!isInteger || value <= 0)
        return PortCheck::NotPositive;
    if (value > kHighestPort)
        return PortCheck::TooLarge;
    port = int(value);
    return PortCheck::Valid;
}

TSrvNewPortForm::TSrvNewPortForm(QWidget* parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("更改服务器端口号"));
    setFixedSize(342, 149);
    setFont(SongFontPixels(12));
    Label1 = new QLabel(QStringLiteral("服务器端口号："), this);
    Label1->setGeometry(40, 36, 90, 20);
    EditNewPort = new QLineEdit(this);
    EditNewPort->setGeometry(130, 34, 160, 22);
    btnOk = new QPushButton(QStringLiteral("确定(&O)"), this);
    btnOk->setGeometry(80, 96, 80, 27);
    btnOk->setDefault(true);
    btnCancel = new QPushButton(QStringLiteral("取消(&C)"), this);
    btnCancel->setGeometry(190, 96, 80, 27);
    connect(btnOk, &QPushButton::clicked, this, &TSrvNewPortForm::btnOkClick);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    CentreOnScreen(this);
}

void TSrvNewPortForm::btnOkClick()
{
    int port = 0;
    switch (CheckPortText(EditNewPort->text(), port)) {
    case PortCheck::NotPositive:
        ShowInfo(QStringLiteral("端口号必须为正整数。"), QStringLiteral("提示"));
        return;
    case PortCheck::TooLarge:
        ShowInfo(QStringLiteral("端口号不能大于65535。"), QStringLiteral("提示"));
        return;
    case PortCheck::Valid:
        break;
    }
    NewPort = port;
    accept();
}
