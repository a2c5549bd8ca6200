/*
 * Both functions return a date with its time of day set to 00:00.
 */
#include "common/Dates.h"

QDateTime DateOnly(const QDateTime& dateTime)
{
    QDateTime day = dateTime;
    day.setTime(QTime(0, 0));
    return day;
}

QDateTime TodayDate()
{
    return DateOnly(QDateTime::currentDateTime());
}
