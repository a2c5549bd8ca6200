#pragma once
// The SET options of a session, as @@OPTIONS and the other @@ variables report them.
#include <set>
#include <string>

namespace sqlengine {

class SessionOptions {
public:
    SessionOptions();

    // A switch (SET name ON|OFF); ANSI_DEFAULTS sets the group SQL Server ties to it.
    void setSwitch(const std::string& name, bool on);
    bool isOn(const std::string& name) const { return on_.count(name) > 0; }
    // SET's bit mask as @@OPTIONS gives it.
    int bits() const;

    int textSize = 2147483647;
    int dateFirst = 7;
    int lockTimeout = -1;
    std::string language = "us_english";
    std::string isolationLevel = "read committed";

private:
    std::set<std::string> on_;
};

}  // namespace sqlengine
