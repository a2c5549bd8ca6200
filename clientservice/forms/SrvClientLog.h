#pragma once
// The login log: finished client logins up to a chosen date, which the operator can clear.
#include "clientservice/forms/SrvBaseLog.h"

class QDateEdit;
class QLabel;

class TSrvClientLogForm : public TSrvBaseLogForm {
    Q_OBJECT
public:
    explicit TSrvClientLogForm(dataaccess::Connection* accList, QWidget* parent = nullptr);

    void RefreshLog() override;

private:
    void FormCreate();
    void dtpEndDateChange();
    void btnClearClick();

    QLabel* Label1;
    QDateEdit* dtpEndDate;
    QPushButton* btnClear;
};
