#pragma once
// Marks a database file as in use, across threads and processes (flock on "<mdf>.lock").
#include <string>

namespace sqlengine {

// Held by every session for its current database. Waits a bounded time while a drop or
// restore holds the file exclusively, then fails with SqlError 952.
class DatabaseUseLock {
public:
    explicit DatabaseUseLock(const std::string& mdfPath);
    ~DatabaseUseLock();
    DatabaseUseLock(DatabaseUseLock&& other) noexcept;
    DatabaseUseLock& operator=(DatabaseUseLock&& other) noexcept;
    DatabaseUseLock(const DatabaseUseLock&) = delete;
    DatabaseUseLock& operator=(const DatabaseUseLock&) = delete;

private:
    int fd_ = -1;
};

// Taken by drop and restore: never waits. Empty (owns() false) when a session uses the file.
class DatabaseExclusiveLock {
public:
    explicit DatabaseExclusiveLock(const std::string& mdfPath);
    ~DatabaseExclusiveLock();
    DatabaseExclusiveLock(DatabaseExclusiveLock&& other) noexcept;
    DatabaseExclusiveLock& operator=(DatabaseExclusiveLock&& other) noexcept;
    DatabaseExclusiveLock(const DatabaseExclusiveLock&) = delete;
    DatabaseExclusiveLock& operator=(const DatabaseExclusiveLock&) = delete;

    bool owns() const { return fd_ >= 0 || folderGone_; }
    // Removes the side file while still holding it (after the database files are gone).
    void removeSideFile();

private:
    int fd_ = -1;
    bool folderGone_ = false;  // no session can use a file whose folder is gone
    std::string path_;
};

std::string lockPathFor(const std::string& mdfPath);

}  // namespace sqlengine
