#pragma once
// The recycle bin: deleted account sets, taken back into the list or deleted for good.
#include <QDialog>

class QFrame;
class QPushButton;
class QTableView;
class TLinkData;

class TSrvRecycleForm : public QDialog {
    Q_OBJECT
public:
    explicit TSrvRecycleForm(TLinkData& link, QWidget* parent = nullptr);

    void btnUndoClick();
    void btnDeleteClick();

private:
    void CreateComponents();
    void FormCreate();
    void ReopenAt(qint32 keyID);
    // True when the selected row's administrator password was asked and typed right.
    bool PasswordGiven(const QString& refusalText);

    TLinkData& FLink;
    QTableView* DBGridList;
    QFrame* Panel1;
    QPushButton* btnUndo;
    QPushButton* btnDelete;
    QPushButton* btnExit;
};
