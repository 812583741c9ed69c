#include "platform/work/WorkerPool.h"
#include "support/CaseTimeLimit.h"
#include "support/OutsidePrograms.h"
#include "support/SourceCatalogue.h"

#include <QApplication>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>

int main(int argc, char** argv)
{
    // First, while this is the only thread: everything started from here on ends with this program.
    tessarine::testing::watchOutsidePrograms();
    // Views render without a display unless a test opts into a real X server itself.
    if (qEnvironmentVariableIsEmpty("TESSARINE_TEST_KEEP_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("QT_LOGGING_RULES", qgetenv("TESSARINE_TEST_LOGGING_RULES"));
    // Before the test list is made: parameterised tests name their cases after catalogue entries.
    tessarine::testing::addSourceCatalogueRows();
    ::testing::InitGoogleTest(&argc, argv);
    tessarine::testing::limitEachTestsTime();
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Tessarine"));
    QApplication::setOrganizationName(QStringLiteral("vantorel"));
    const int status = RUN_ALL_TESTS();
    // As in the program: a job a test left running (a picture still being decoded) ends before the
    // application and the statics it uses go. Longer than the program waits, as nothing is promised
    // here about the time a test takes to end, and a loaded machine decodes slowly.
    return tessarine::platform::finishWorkersBeforeLeaving(status, std::chrono::seconds(10));
}
