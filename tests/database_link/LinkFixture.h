#pragma once
// A program directory with a fresh engine instance in its "Data" folder, a link
// installed as the program's one, and the scripted prompter recording every message.
#include "TempHome.h"
#include "database/LinkDM.h"
#include "ScriptedPrompter.h"

#include <gtest/gtest.h>
#include <memory>

class LinkTest : public ::testing::Test {
protected:
    static const QString kPassword;

    void SetUp() override;
    void TearDown() override;

    QString dataDir() const { return home.file(QStringLiteral("Data")); }
    // AccListDB on master, as provisioning leaves it.
    void connectMaster();
    // Runs a batch on AccListDB, failing the test on an error.
    void run(const QString& batch);
    QString scalar(const QString& sql);
    // A database with T_Operator (administrator password adminPassword) and T_Options.
    void createAccountSet(const QString& dbName, const QString& adminPassword);

    TempHome home;
    ScriptedPrompter prompter;
    Prompter* previousPrompter = nullptr;
    std::unique_ptr<TLinkData> link;
};
