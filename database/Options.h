#pragma once
// The name/value settings of one account set (its table T_Options). Changes to existing
// options are kept in a cache and written together by Save; a new option is inserted at
// once. Names compare without regard to letter case.
#include "dataaccess/CachedQuery.h"

#include <QDate>
#include <QString>

// What the operator is told when the options cannot be written.
inline const QString OptionsSaveFailed = QStringLiteral("保存账套选项数据失败。");

class TAppOptions {
public:
    // Nothing is read until the first GetValue or SetValue.
    explicit TAppOptions(dataaccess::Connection& connection);
    // Writes what is still cached.
    virtual ~TAppOptions();
    TAppOptions(const TAppOptions&) = delete;
    TAppOptions& operator=(const TAppOptions&) = delete;

    QString GetValue(const QString& name, const QString& defaultValue);
    void SetValue(const QString& name, const QString& value);
    void SetInteger(const QString& name, qint64 value);
    // In the system's short date format.
    void SetDate(const QString& name, const QDate& value);

    // True when nothing was pending or the cached changes were written in one
    // transaction; otherwise they are dropped, the operator is told, and false.
    bool Save();
    // Drops the cache, unsaved changes included.
    void Close();

    bool Modified() const { return FModified; }

private:
    void openCache();
    void insertOption(const QString& name, const QString& value);

    bool FModified = false;
    dataaccess::Connection& FConnection;
    dataaccess::CachedQuery FQuery;
};

class TOptions : public TAppOptions {
public:
    using TAppOptions::TAppOptions;
};
