#pragma once
// The change-port dialog: takes a port number for the next start of the service.
#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;

class TSrvNewPortForm : public QDialog {
    Q_OBJECT
public:
    explicit TSrvNewPortForm(QWidget* parent = nullptr);

    // Accepts a whole number from 1 to 65535, else tells the operator and stays open.
    void btnOkClick();

    QLabel* Label1;
    QLineEdit* EditNewPort;
    QPushButton* btnOk;
    QPushButton* btnCancel;
    int NewPort = 0;
};

enum class PortCheck { Valid, NotPositive, TooLarge };
// What btnOkClick makes of a typed text; `port` holds the number when it is valid.
PortCheck CheckPortText(const QString& text, int& port);
