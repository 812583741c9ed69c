#include "support/SourceCatalogue.h"

#include <QApplication>

#include <gtest/gtest.h>

#include <cstdlib>

int main(int argc, char** argv)
{
    // Views render without a display unless a test opts into a real X server itself.
    if (qEnvironmentVariableIsEmpty("TESSARINE_TEST_KEEP_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("QT_LOGGING_RULES", qgetenv("TESSARINE_TEST_LOGGING_RULES"));
    // Before the test list is made: parameterised tests name their cases after catalogue entries.
    tessarine::testing::addSourceCatalogueRows();
    ::testing::InitGoogleTest(&argc, argv);
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Tessarine"));
    QApplication::setOrganizationName(QStringLiteral("vantorel"));
    return RUN_ALL_TESTS();
}
