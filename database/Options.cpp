/*
 * Wraps an account set's T_Options table in a cached query keyed on KeyID. GetValue and SetValue
 * open the cache lazily and locate rows by Name. Changing an existing row edits the cache and sets
 * FModified, and Save applies those edits in one go. Adding a new name flushes and closes the
 * cache, then inserts the row directly, so the next read reloads it. The destructor saves whatever
 * is still pending.
 */
#include "database/Options.h"

#include "database/SqlHelpers.h"
#include "dataaccess/SqlQuote.h"
#include "common/Prompter.h"

#include <QLocale>

namespace {

const QString kName = QStringLiteral("Name");
const QString kValue = QStringLiteral("TxtValue");

}  // namespace

TAppOptions::TAppOptions(dataaccess::Connection& connection)
    : FConnection(connection),
      FQuery(connection, QStringLiteral("T_Options"), {QStringLiteral("KeyID")},
             QStringLiteral("select KeyID, Name, TxtValue from T_Options"))
{
}

TAppOptions::~TAppOptions()
{
    // A failure while saving is swallowed here so the destructor never throws.
    try {
        Save();
    } catch (...) {
        // A destructor has no one to report to; Save has told the operator already.
    }
}

void TAppOptions::openCache()
{
    if (!FQuery.isOpen())
        FQuery.open();
}

QString TAppOptions::GetValue(const QString& name, const QString& defaultValue)
{
    openCache();
    const int row = FQuery.locate(kName, name);
    // An option that is absent gives the caller's default. A present but empty value is returned
    // as empty.
    return row < 0 ? defaultValue : FQuery.rows().fieldText(row, kValue);
}

void TAppOptions::SetValue(const QString& name, const QString& value)
{
    // A freshly opened cache holds no edits, so any FModified left from a closed cache is cleared.
    if (!FQuery.isOpen()) {
        FModified = false;
        FQuery.open();
    }
    const int row = FQuery.locate(kName, name);
    if (row >= 0) {
        // Writing the same value again leaves the cache and FModified untouched.
        if (FQuery.rows().fieldText(row, kValue) != value) {
            FQuery.setValue(row, kValue, value);
            FModified = true;
        }
        return;
    }
    // Pending edits are written first, then the cache is dropped so the inserted row appears on
    // the next read instead of being missing from the stale cache.
    Save();
    Close();
    insertOption(name, value);
}

void TAppOptions::insertOption(const QString& name, const QString& value)
{
    // The next key is the current maximum plus one. For example, a maximum KeyID of 12 gives 13.
    const int keyId
        = GetMaxID(FConnection, QStringLiteral("T_Options"), QStringLiteral("KeyID")) + 1;
    ExecuteSQL(FConnection, QStringLiteral(" insert into T_Options(KeyID, Name, TxtValue)  values(")
                                + QString::number(keyId) + QStringLiteral(", ") + SqlText(name)
                                + QStringLiteral(", ") + SqlText(value) + QStringLiteral(")"));
}

void TAppOptions::SetInteger(const QString& name, qint64 value)
{
    SetValue(name, QString::number(value));
}

void TAppOptions::SetDate(const QString& name, const QDate& value)
{
    SetValue(name, QLocale::system().toString(value, QLocale::ShortFormat));
}

bool TAppOptions::Save()
{
    if (!FModified)
        return true;
    // With the connection or cache closed there is nothing to apply, and this counts as success.
    if (!FConnection.isOpen() || !FQuery.isOpen())
        return true;
    try {
        FQuery.applyUpdates();
        FModified = false;
        return true;
    } catch (const std::exception& e) {
        TSwallowedErrors::Note(e);
        // The failed edits are dropped from the cache, so the stored values stay as they were.
        FQuery.cancelUpdates();
        ShowInfo(OptionsSaveFailed, QStringLiteral("提示"));
        return false;
    }
}

void TAppOptions::Close()
{
    FQuery.close();
}
