#pragma once
// The active-user list: the logins still open when the window opened.
#include "clientservice/forms/SrvBaseLog.h"

class QLabel;

class TSrvActiveLogForm : public TSrvBaseLogForm {
    Q_OBJECT
public:
    explicit TSrvActiveLogForm(dataaccess::Connection* accList, QWidget* parent = nullptr);

    void RefreshLog() override;

private:
    QLabel* Label1;
};
