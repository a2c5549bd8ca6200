#pragma once
// Which window a dialog, box or please-wait window opened now belongs to.
class QWidget;

// The modal window in front, else the active window, else fallback. The modal one comes first:
// while a closed box hands the activation back the program has no active window for a moment,
// and a dialog opened then would belong to the main window, behind the one the operator uses.
QWidget* DialogOwner(QWidget* fallback);
