#pragma once
// The servers under test run in child processes of the benchmark, so that their memory and
// CPU are their own. A child answers one line per command on stdin and ends at its end.
#include <string>
#include <sys/types.h>

class Child {
public:
    // Runs this executable again with the given mode arguments.
    Child(const std::string& mode, const std::string& argument);
    ~Child();  // closes its stdin and waits for it

    std::string readLine();
    std::string ask(const std::string& command);  // sends a line, answers the reply line
    pid_t pid() const { return pid_; }
    long residentKiB() const;

private:
    pid_t pid_ = -1;
    int toChild_ = -1;
    int fromChild_ = -1;
};

// Lets the process hold as many sockets as its hard limit allows.
void RaiseFileLimit();
// Seconds since an arbitrary start, monotonic.
double Now();
