#pragma once
// The seeding steps of a new account set: each cuts its section out of the wizard's
// script library (scripts/NewAccSet.sql), fills it in and sends it on the account-set
// connection, which points at the new database. True when every statement ran.
#include "wizard/NewAccSetParams.h"

#include <QString>
#include <QStringList>

namespace dataaccess {
class Connection;
}

// The text between two marker lines of the library ("--SubjectA", "--SubjectB").
QString LibrarySection(const QString& startMarker, const QString& endMarker);

// The section that makes the new database from the empty account set, filled in with
// every value quoted for its place.
QString CreateAccSetScript(const QString& dbName, const QString& mdkFile, const QString& mdfFile,
                           const QString& ldfFile);

// The SubjectA section for a chart kind and the level-2 and level-3 code lengths.
QString SubjectScript(int subKind, int level2Length, int level3Length);
// " insert into CW_SubLen(...) values(1,4,...)": the total code length of each level.
QString SubLenStatement(const std::array<int, kLevelCount>& levelLengths);
// One insert per voucher word of the group (0..3), in key order.
QStringList VoucherWordStatements(int group);
// The report section for the chart the new database holds.
QString ReportScript(dataaccess::Connection& userDB, ChartChoice chart);

bool InitPriv(dataaccess::Connection& userDB);
bool InitBillForm(dataaccess::Connection& userDB);
bool InitBillType(dataaccess::Connection& userDB);
bool InitVouWord(dataaccess::Connection& userDB, int group);
bool InitSubject(dataaccess::Connection& userDB, const NewAccSetParams& params);
bool InitGoodsSubGp(dataaccess::Connection& userDB, ChartChoice chart);
bool InitDict(dataaccess::Connection& userDB);
bool InitReport(dataaccess::Connection& userDB, ChartChoice chart);
