#pragma once
// A throw-away engine instance into which the shipped .mdk files are restored, plus the
// sections of the wizard's script library with their placeholders filled in.
#include <QTemporaryDir>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "sqlengine/Engine.h"

using Placeholders = std::vector<std::pair<std::string, std::string>>;

// The shipped file of that name in the build's program directory.
std::string ShippedFile(const std::string& name);

// The text between two marker lines of scripts/NewAccSet.sql, placeholders replaced
// (every occurrence, ignoring case, in the given order).
std::string LibrarySection(const std::string& startMarker, const std::string& endMarker,
                           const Placeholders& values = {});

// The pieces of a section that the wizard sends one by one: cut at lines holding ";".
std::vector<std::string> ScriptPieces(const std::string& text);

class ShippedRoom {
public:
    ShippedRoom();

    // Runs one batch in the given database (master when empty).
    sqlengine::BatchResult run(const std::string& sql, const std::string& database = "master");
    // First column of the first row of the last result set; null when there is none.
    sqlengine::Value scalar(const std::string& sql, const std::string& database = "master");
    long long number(const std::string& sql, const std::string& database = "master");
    std::string text(const std::string& sql, const std::string& database = "master");
    // First column of every row.
    std::vector<std::string> column(const std::string& sql, const std::string& database = "master");

    // Restores a shipped file under its own name (moving the files into the instance).
    void restoreAsItself(const std::string& mdkName, const std::string& database);
    // Makes a new account set "QMXSM_" + code from QMXSMTemp.mdk the way the wizard does.
    void createAccountSet(const std::string& code);
    std::string dataFile(const std::string& name) const;

private:
    QTemporaryDir dir_;
    std::string data_;
    // One login, as the program's single connection: a second one would keep restored
    // databases in use.
    std::unique_ptr<sqlengine::Session> session_;
    sqlengine::Session& session(const std::string& database);
};

// Text of a value (numbers in decimal), empty for null.
std::string ValueText(const sqlengine::Value& v);
