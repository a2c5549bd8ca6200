#pragma once
// An instance in a fresh temporary folder, and direct SQLite access to its files.
#include "sqlengine/Catalog.h"
#include "sqlengine/Engine.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

namespace storagetest {

inline constexpr const char* kSaPassword = "Secret#1";

std::string makeTempDir();

// Runs `action`, expecting SqlError `number`; returns its message.
std::string errorOf(const std::function<void()>& action, int number);

// One table t(v) in the database file holding the given rows (replacing earlier ones).
void writeRows(const std::string& mdfPath, const std::vector<std::string>& rows);
std::vector<std::string> readRows(const std::string& mdfPath);

bool fileExists(const std::string& path);
std::string readFile(const std::string& path);                      // whole file as bytes
void writeFile(const std::string& path, const std::string& bytes);  // replaces the file
std::vector<std::string>
filesIn(const std::string& dir);  // sorted names, without master's WAL files

class StorageTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    std::string root;     // temporary folder, removed afterwards
    std::string dataDir;  // root/Data with an instance
    std::unique_ptr<sqlengine::Catalog> catalog;
};

}  // namespace storagetest
