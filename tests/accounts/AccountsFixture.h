#pragma once
// An engine instance with an account list and account sets made to measure: each test
// says which rows and databases exist. The link is the program's one, on QMXSMAccList.
#include "TempHome.h"
#include "database/LinkDM.h"
#include "ScriptedPrompter.h"

#include <QStringList>
#include <gtest/gtest.h>
#include <memory>

class AccountsTest : public ::testing::Test {
protected:
    static const QString kPassword;

    void SetUp() override;
    void TearDown() override;

    QString dataDir() const { return home.file(QStringLiteral("Data")); }
    // Runs a batch on a session of its own, failing the test on an error.
    void run(const QString& batch, const QString& database = QStringLiteral("QMXSMAccList"));
    // The first column of every row, as text.
    QStringList column(const QString& sql,
                       const QString& database = QStringLiteral("QMXSMAccList"));
    // The database QMXSM_<code> with T_Operator (administrator adminPassword) and T_Options
    // (AccSetName = optionName unless that is null).
    void createAccountSetDB(const QString& code, const QString& adminPassword,
                            const QString& optionName);
    // createAccountSetDB and the AccList row.
    void addAccountSet(qint32 keyID, const QString& code, const QString& name,
                       const QString& adminPassword, int delFlag = 0);
    // "KeyID:DBName:AccName:DelFlag" of every row, in KeyID order.
    QStringList accList();

    TempHome home;
    ScriptedPrompter prompter;
    Prompter* previousPrompter = nullptr;
    std::unique_ptr<TLinkData> link;
};
