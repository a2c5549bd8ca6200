#pragma once
// A throw-away program directory for one test: removed again when the test ends.
#include <QString>
#include <QTemporaryDir>

class TempHome {
public:
    TempHome();
    const QString& path() const { return path_; }
    QString file(const QString& name) const;  // path of a file inside it
    // Copies the shipped .mdk files of the build beside the executable into it.
    void copyShippedFiles() const;

private:
    QTemporaryDir dir_;
    QString path_;
};
