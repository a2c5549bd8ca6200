#pragma once
// A fresh instance in a temporary folder with one open session on master.
#include "sqlengine/Engine.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace sqlengine::test {

std::string makeTempDir();
void removeTree(const std::string& dir);
std::string cellText(const Value& v);  // "NULL" for NULL

class EngineTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    BatchResult run(const std::string& batch) { return session->execute(batch); }
    // First column of the first row of the last result set, as text.
    std::string scalar(const std::string& batch);
    // Error number of a failing batch, 0 when it succeeds.
    int errorOf(const std::string& batch);
    std::unique_ptr<Session> openSession(const std::string& database = "");

    std::string dir;
    std::unique_ptr<Session> session;
    static constexpr const char* kPassword = "Secret#1";
};

}  // namespace sqlengine::test
