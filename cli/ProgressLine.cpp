/*
 * Draws one progress line that is rewritten in place. Begin starts a line for an action, Show
 * redraws it with a percentage after a carriage return, and End closes it with a newline. In
 * Silent mode only the state changes.
 */
#include "cli/ProgressLine.h"

#include <unistd.h>

TProgressLine::TProgressLine(QTextStream& stream, Display display)
    : FStream(stream),
      FDisplay(display)
{
}

TProgressLine::TProgressLine(QTextStream& stream)
    : TProgressLine(stream, ::isatty(STDERR_FILENO) ? Display::Terminal : Display::Silent)
{
}

void TProgressLine::Begin(const QString& action)
{
    // A Begin while a line is active ends that line first, so each action gets a line of its own.
    End();
    FAction = action;
    FActive = true;
    FLastPercent = -1;
    if (FDisplay == Display::Terminal) {
        FStream << '\r' << FAction;
        FStream.flush();
    }
}

void TProgressLine::Show(int percent)
{
    if (!FActive || percent == FLastPercent)
        return;
    // The stored value is clamped to 0..100, so 150 is shown as 100.
    FLastPercent = qBound(0, percent, 100);
    if (FDisplay == Display::Terminal) {
        FStream << '\r' << FAction << ' ' << FLastPercent << '%';
        FStream.flush();
    }
}

void TProgressLine::End()
{
    if (!FActive)
        return;
    FActive = false;
    if (FDisplay == Display::Terminal) {
        FStream << '\n';
        FStream.flush();
    }
}
