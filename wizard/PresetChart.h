#pragma once
// A preset chart of accounts of the template as a new account set would show it with the
// chosen level-2 and level-3 code lengths: read only, nothing is written.
#include "dataaccess/Connection.h"

#include <QString>

// The viewer's query for a chart kind (SubKind) and the two lengths; only numbers go in.
QString PresetChartQuery(int subKind, int level2Length, int level3Length);

// "查看预设科目", with the chart's name for the kinds that have one.
QString PresetChartCaption(int subKind);

// Rows KeyID, Code, Name in code order, names indented by level; on the account-list
// connection. Throws DbError (a missing template, say).
dataaccess::RowSet LoadPresetChart(dataaccess::Connection& accListDB, int subKind, int level2Length,
                                   int level3Length);
