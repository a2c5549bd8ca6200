#pragma once
// Dates without their time of day.
#include <QDateTime>

// The same date at 00:00.
QDateTime DateOnly(const QDateTime& dateTime);
// Today's local date at 00:00.
QDateTime TodayDate();
