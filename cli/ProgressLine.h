#pragma once
// Progress of long work on a terminal: one line rewritten in place ("备份账套 42%"). Nothing
// is written when the stream is not a terminal, so scripts see only the results.
#include <QString>
#include <QTextStream>

class TProgressLine {
public:
    enum class Display { Terminal, Silent };
    TProgressLine(QTextStream& stream, Display display);
    // Display follows whether standard error is a terminal.
    explicit TProgressLine(QTextStream& stream);

    void Begin(const QString& action);
    void Show(int percent);  // 0..100
    // Ends the line so that later messages start on their own.
    void End();
    bool Active() const { return FActive; }

private:
    QTextStream& FStream;
    Display FDisplay;
    QString FAction;
    bool FActive = false;
    int FLastPercent = -1;
};
