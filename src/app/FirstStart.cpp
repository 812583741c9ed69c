/*
 * Answers yes only when lstat fails with ENOENT, which a missing parent folder also gives; an
 * empty path answers no.
 */
#include "app/FirstStart.h"

#include <QFile>

#include <cerrno>

#include <sys/stat.h>

namespace tessarine::app {

bool isFirstStart(const QString& preferencesFile)
{
    if (preferencesFile.isEmpty())
        return false;
    struct stat status {};
    return ::lstat(QFile::encodeName(preferencesFile).constData(), &status) != 0 && errno == ENOENT;
}

} // namespace tessarine::app
