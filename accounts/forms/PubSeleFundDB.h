#pragma once
// The attach dialog: databases in the server that are not listed, one taken into the list.
#include <QDialog>

class QLabel;
class QPushButton;
class QTableView;
class TLinkData;

class TPubSeleFundDBForm : public QDialog {
    Q_OBJECT
public:
    explicit TPubSeleFundDBForm(TLinkData& link, QWidget* parent = nullptr);

    // Ends with OK once the chosen database is listed; after a refusal the dialog stays open
    // for another choice.
    void btnOkClick();

private:
    void CreateComponents();
    void FormCreate();

    TLinkData& FLink;
    QLabel* Label2;
    QTableView* DBGridList;
    QPushButton* btnOk;
    QPushButton* btnCancel;
};
