/*
 * Names the browser kinds and strips white space and quotes from script answers.
 */
#include "platform/browser/BrowserAutomation.h"

namespace tessarine::platform {

QString videoBrowserName(VideoBrowserKind kind)
{
    return kind == VideoBrowserKind::safari ? QStringLiteral("Safari") : QStringLiteral("Chrome");
}

QString unquoteScriptResult(const QString& text)
{
    QString result = text.trimmed();
    // A lone quote both starts and ends the text, so it is left alone.
    if (result.size() > 1 && result.startsWith(QLatin1Char('"')) && result.endsWith(QLatin1Char('"')))
        result = result.mid(1, result.size() - 2);
    return result;
}

} // namespace tessarine::platform
