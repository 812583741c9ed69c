#pragma once

#include "palette/QuickCommand.h"

#include "settings/TessarineWidget.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QString>

#include <functional>
#include <optional>
#include <vector>

namespace tessarine::settings {
class FocusGroupManager;
}

namespace tessarine::palette {

class CurrencyRatesStore;
class QuickCommandsTempOverridesStore;

using CommandProvider = settings::CommandProvider;

// What the palette's rows reach: the strip's focus groups and overrides, the rates, the indexes'
// searches, each widget's row provider by widget id, and the five general operations. A missing
// provider or search gives no rows; a missing operation does nothing.
struct PaletteServices {
    settings::FocusGroupManager* focusGroups = nullptr;
    std::function<bool()> useFocusGroups;
    QuickCommandsTempOverridesStore* overrides = nullptr;
    CurrencyRatesStore* currency = nullptr;
    std::function<void(const QString&)> copyToPasteboard;

    CommandProvider fileSearchCommands;
    CommandProvider installedAppCommands;
    QHash<QString, CommandProvider> widgetProviders;

    std::function<void()> openSettings;
    std::function<void()> toggleDarkMode;
    std::function<void()> togglePreventSleep;
    std::function<void()> toggleMicrophoneMute;
    std::function<void()> quit;
};

enum class PrefixMode { none, applications, files };

// Turns the palette's query into its ordered rows: computed rows (calculator, currency, units) first,
// then either a mode's application or file rows, a verb's visibility rows, a named widget's rows, or
// the file, application and general rows. The list is computed once per query or state change and
// kept until the next one, so drawing and key handling read the same rows.
class QuickCommandCatalogue : public QObject {
    Q_OBJECT
public:
    explicit QuickCommandCatalogue(PaletteServices services, QObject* parent = nullptr);

    QString query() const { return m_query; }
    void setQuery(const QString& query);

    // A shared copy: it stays whole while a row it holds runs, even when running it changes the rows.
    QList<QuickCommand> filteredCommands();
    // Drops the kept rows; the next read computes them again (a store the rows read changed).
    void invalidate();

    // The pieces of the routing, on the current query.
    std::pair<PrefixMode, QString> prefixMode() const;
    QList<QuickCommand> generalCommands() const;
    static bool commandMatchesQuery(const QString& query, const QuickCommand& command);
    bool queryMatchesVerb(const QString& verb) const;
    std::optional<std::pair<QString, int>> leadingVerbWord() const;
    QString textAfterPrefix(const QString& prefix, int dropCount) const;
    struct WidgetMatch {
        settings::AnyTessarineWidget widget;
        QString matchedText;
        int dropCount = 0;
    };
    std::optional<WidgetMatch> matchedWidget() const;
    QList<QuickCommand> commandsForWidget(const settings::AnyTessarineWidget& widget, const QString& text) const;
    QList<QuickCommand> computedCommands() const;

    // Visibility rows.
    QList<QuickCommand> showCommands() const;
    QList<QuickCommand> hideCommands() const;
    QList<QuickCommand> addCommands() const;
    QList<QuickCommand> removeCommands() const;
    QList<QuickCommand> visibilityCommandsForWidget(const settings::AnyTessarineWidget& widget) const;

    // How many times the rows were computed (benchmarks and tests check the caching).
    int computeCount() const { return m_computeCount; }

signals:
    void commandsChanged();

private:
    QList<QuickCommand> compute() const;
    QString loweredQuery() const;
    bool useFocusGroups() const;
    QStringList activeGroupWidgetIds() const;
    QStringList effectiveEnabledWidgetIds() const;
    QString verbArgument() const;
    QList<QuickCommand> verbRows(const QString& verb,
                                 const std::vector<settings::AnyTessarineWidget>& candidates) const;
    QList<QuickCommand> widgetCommandsAfterVerb(const QList<QuickCommand>& verbRows) const;
    QuickCommand visibilityRow(const QString& verb, const settings::AnyTessarineWidget& widget,
                               bool fullKeywords) const;

    PaletteServices m_services;
    QString m_query;
    std::optional<QList<QuickCommand>> m_rows;
    int m_computeCount = 0;
};

// The computed rows of a query: "= result", then currency ("fx-N"), then units ("conv-N"). Running one
// copies its value. `currency` may be null (no currency rows).
QList<QuickCommand> computedCommands(const QString& query, CurrencyRatesStore* currency,
                                     const std::function<void(const QString&)>& copy);

} // namespace tessarine::palette
