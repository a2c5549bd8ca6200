#include "shell/EventGuard.h"

#include "common/Prompter.h"

#include <QTextStream>

#include <exception>

namespace {

const QString EscapedErrorText = QStringLiteral("操作失败：");

// The box runs an event loop of its own: an error escaping while it shows is only logged,
// so a handler that fails on every event cannot pile up boxes.
thread_local bool reporting = false;

void ReportEscapedError(const QString& reason)
{
    if (reporting) {
        QTextStream(stderr) << EscapedErrorText << reason << '\n';
        return;
    }
    reporting = true;
    try {
        ShowError(EscapedErrorText + reason);  // a line on standard error in headless mode
    } catch (...) {
        QTextStream(stderr) << EscapedErrorText << reason << '\n';
    }
    reporting = false;
}

}  // namespace

bool DeliverGuarded(const std::function<bool()>& deliver)
{
    try {
        return deliver();
    } catch (const std::exception& e) {
        ReportEscapedError(QString::fromUtf8(e.what()));
    } catch (...) {
        ReportEscapedError(QStringLiteral("未知错误"));
    }
    return false;
}
