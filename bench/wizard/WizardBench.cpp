// Creation of an account set with the 2013 chart on the embedded engine, step by step, beside
// a plain copy of the empty account set's backup file (the floor: the bytes every creation
// must at least write). Interleaved rounds, medians.
//   bench_wizard [rounds]
#include "common/ConsolePrompter.h"
#include "common/ProgramHome.h"
#include "common/ProgramValues.h"
#include "database/LinkDM.h"
#include "database/Probes.h"
#include "database/Provisioning.h"
#include "wizard/AccSetCreation.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTextStream>

#include <algorithm>
#include <cstdio>
#include <map>
#include <unistd.h>
#include <vector>

namespace {

// With an even count the upper middle value is taken: four values give the third smallest.
double Median(std::vector<double> values)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

bool CopyShippedFiles(const QString& home)
{
    for (const char* name :
         {"QMXSMAccList.mdk", "QMXSMPack.mdk", "QMXSMTemp.mdk", "QMXSM_Sample.mdk"}) {
        // QMX_BIN_DIR must expand to a string literal, since it is joined to "/" at compile time.
        const QString from = QStringLiteral(QMX_BIN_DIR "/") + QLatin1String(name);
        if (!QFile::copy(from, home + QLatin1Char('/') + QLatin1String(name))) {
            std::fprintf(stderr, "cannot copy %s\n", qPrintable(from));
            return false;
        }
    }
    return true;
}

// The floor: the template file copied and flushed to disk.
double CopyTemplate(const QString& from, const QString& to)
{
    QElapsedTimer timer;
    timer.start();
    // QFile::copy does not overwrite an existing file, so the previous round's copy is removed
    // first.
    QFile::remove(to);
    QFile::copy(from, to);
    QFile file(to);
    // fsync on the reopened file pushes the copied bytes to disk; the timing includes removal,
    // copy and flush.
    if (file.open(QIODevice::ReadOnly))
        ::fsync(file.handle());
    return timer.nsecsElapsed() / 1e6;
}

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    // A non-numeric or smaller count still gives at least one round; without an argument there are
    // 7.
    const int rounds = argc > 1 ? std::max(1, atoi(argv[1])) : 7;
    QTemporaryDir home;
    if (!home.isValid() || !CopyShippedFiles(home.path()))
        return 1;
    EditionCode = 51;
    IsServerMode = true;
    SetProgramHome(home.path());
    QTextStream err(stderr);
    ConsolePrompter prompter({}, &err);
    // The previous prompter is kept so it can be put back once the rounds are done.
    Prompter* previous = InstallPrompter(&prompter);
    TLinkData link(dataaccess::Backend::Embedded, GetSQLServerDataDir());
    InstallLinkData(&link);
    if (!ProvisionSystemDatabases(link)) {
        std::fprintf(stderr, "provisioning failed\n");
        return 1;
    }

    std::map<CreationStep, std::vector<double>> perStep;
    std::vector<double> totals;
    std::vector<double> copies;
    const QString templateFile = home.filePath(QStringLiteral("QMXSMTemp.mdk"));
    const QString copyTarget = GetSQLServerDataDir() + QStringLiteral("/copy-floor.mdf");
    for (int round = 0; round < rounds; ++round) {
        // The copy runs at the start of each round, so floor and creation alternate and meet
        // similar disk conditions.
        copies.push_back(CopyTemplate(templateFile, copyTarget));
        NewAccSetParams params;
        // A distinct code per round, B0, B1 and so on, makes each round create a new account set.
        params.Code = QStringLiteral("B%1").arg(round);
        params.Name = params.Code;
        params.Corp.Name = QStringLiteral("基准公司");
        params.Chart = ChartChoice::Chart2013;
        QElapsedTimer step;
        CreationStep current = CreationStep::CreateDatabase;
        CreationHooks hooks;
        // Each progress call closes the step in progress: when done is above 0 its time goes under
        // the current step, then next becomes current and the timer restarts; a call with done at
        // 0 records nothing.
        hooks.Progress = [&](CreationStep next, int done, int) {
            if (done > 0)
                perStep[current].push_back(step.nsecsElapsed() / 1e6);
            current = next;
            step.restart();
        };
        QElapsedTimer total;
        total.start();
        step.start();
        const TCreationResult result = CreateAccountSet(link, params, hooks);
        // The last step has no following progress call, so its time is taken once creation
        // returns.
        perStep[current].push_back(step.nsecsElapsed() / 1e6);
        totals.push_back(total.nsecsElapsed() / 1e6);
        if (!result) {
            std::fprintf(stderr, "creation failed at %s\n",
                         qPrintable(CreationStepName(result.FailedStep)));
            return 1;
        }
    }
    QFile::remove(copyTarget);

    const qint64 size = QFile(templateFile).size();
    std::printf("account set creation, 2013 chart, %d rounds, medians in ms\n", rounds);
    // The map orders rows by CreationStep's values, and each median is taken on its own, so the
    // step medians need not add up to the total.
    for (const auto& [stepId, times] : perStep)
        std::printf("  %-16s %8.1f\n", qPrintable(CreationStepName(stepId)), Median(times));
    std::printf("  %-16s %8.1f\n", "total", Median(totals));
    std::printf("plain copy of QMXSMTemp.mdk (%lld KiB) with fsync: %.1f ms\n",
                static_cast<long long>(size / 1024), Median(copies));
    InstallLinkData(nullptr);
    InstallPrompter(previous);
    return 0;
}
