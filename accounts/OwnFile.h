#pragma once
// A file of one operation's own: made atomically under a name no other operation is handed,
// and removed when the operation lets go of it, whatever the outcome. Its name carries the
// process id, so what a killed process left is told from what a running one still uses.
#include <QString>

class TOwnFile {
public:
    TOwnFile() = default;
    // An empty file named prefix + "-" + process id + "-" + 8 hex digits + suffix in folder
    // (the current directory when folder is empty). Invalid, with the reason, when none could
    // be made.
    static TOwnFile Create(const QString& folder, const QString& prefix, const QString& suffix,
                           QString* error = nullptr);

    TOwnFile(TOwnFile&& other) noexcept;
    TOwnFile& operator=(TOwnFile&& other) noexcept;
    TOwnFile(const TOwnFile&) = delete;
    TOwnFile& operator=(const TOwnFile&) = delete;
    ~TOwnFile();

    bool IsValid() const { return !FPath.isEmpty(); }
    const QString& Path() const { return FPath; }
    // The file has gone elsewhere (renamed into place): nothing is removed.
    void Release() { FPath.clear(); }

private:
    explicit TOwnFile(QString path) : FPath(std::move(path)) {}
    QString FPath;
};

// Removes the files TOwnFile::Create made in folder with this prefix and suffix whose process
// no longer runs.
void SweepAbandonedOwnFiles(const QString& folder, const QString& prefix, const QString& suffix);
