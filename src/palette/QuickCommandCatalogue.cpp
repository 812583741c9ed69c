/*
 * Turns the palette's query into rows with the actions they run. Rows are computed when first
 * asked for and cached; a new query, or a change in focus groups, overrides or currency rates,
 * drops the cache and announces it. A computation tries an application or file prefix, then a
 * leading verb, then a widget's name, then a general search, and the first that applies settles
 * what is listed. Outside the prefix modes, calculations and conversions come first. Actions run
 * long after the rows were built, so they hold copies of ids and functions and pointers to the
 * services.
 */
#include "palette/QuickCommandCatalogue.h"

#include "palette/Calculator.h"
#include "palette/CurrencyRatesStore.h"
#include "palette/QuickCommandsTempOverridesStore.h"

#include "settings/FocusGroupManager.h"
#include "settings/WidgetCatalogue.h"

#include <array>

namespace tessarine::palette {

namespace {

// The four begin with different letters, so a query can match one of them at most, even as a
// single letter.
const std::array<QString, 4>& verbs()
{
    static const std::array<QString, 4> list{QStringLiteral("show"), QStringLiteral("hide"), QStringLiteral("add"),
                                             QStringLiteral("remove")};
    return list;
}

// The words that name a widget, tried in this order before the catalogue.
const QList<std::pair<QString, QString>>& widgetAliases()
{
    static const QList<std::pair<QString, QString>> aliases{
        {QStringLiteral("notes"), QStringLiteral("quicknote")},
        {QStringLiteral("note"), QStringLiteral("quicknote")},
        {QStringLiteral("sms"), QStringLiteral("quicktext")},
        {QStringLiteral("ft"), QStringLiteral("facetime")},
        {QStringLiteral("facetime"), QStringLiteral("facetime")},
        {QStringLiteral("files"), QStringLiteral("quickfiles")},
        {QStringLiteral("file"), QStringLiteral("quickfiles")},
        {QStringLiteral("actions"), QStringLiteral("quickactions")},
        {QStringLiteral("action"), QStringLiteral("quickactions")},
        {QStringLiteral("controls"), QStringLiteral("quicksettings")},
        {QStringLiteral("control"), QStringLiteral("quicksettings")},
        {QStringLiteral("commands"), QStringLiteral("quickcommands")},
        {QStringLiteral("command"), QStringLiteral("quickcommands")},
        {QStringLiteral("habits"), QStringLiteral("habits")},
        {QStringLiteral("habit"), QStringLiteral("habits")},
        {QStringLiteral("moods"), QStringLiteral("mood")},
        {QStringLiteral("mood"), QStringLiteral("mood")},
    };
    return aliases;
}

// Spaces and tabs off both ends; line breaks stay.
QString trimSpacesAndTabs(const QString& text)
{
    // The second loop stops at start, so a text of nothing but spaces and tabs gives an empty
    // string.
    qsizetype start = 0;
    qsizetype end = text.size();
    while (start < end && (text.at(start) == u' ' || text.at(start) == u'\t'))
        ++start;
    while (end > start && (text.at(end - 1) == u' ' || text.at(end - 1) == u'\t'))
        --end;
    return text.mid(start, end - start);
}

// Splits on spaces alone, so a tab stays part of the word; an empty text gives an empty word.
QString firstWord(const QString& lowered)
{
    const QStringList pieces = lowered.split(u' ', Qt::SkipEmptyParts);
    return pieces.isEmpty() ? QString() : pieces.first();
}

// An empty argument matches every widget, which makes a bare verb list all its candidates. The
// argument must already be in lower case.
bool nameOrIdContains(const settings::AnyTessarineWidget& widget, const QString& argument)
{
    return argument.isEmpty() || widget.name().toLower().contains(argument) || widget.id().toLower().contains(argument);
}

// Goes through the catalogue, so the rows keep its order, unlike widgetsFor(), which keeps the
// order of the ids.
std::vector<settings::AnyTessarineWidget> pickableWidgetsExcept(const QStringList& ids)
{
    std::vector<settings::AnyTessarineWidget> widgets;
    for (const settings::AnyTessarineWidget& widget : settings::pickableWidgets()) {
        if (!ids.contains(widget.id()))
            widgets.push_back(widget);
    }
    return widgets;
}

// The catalogue entries of the ids, in their order; ids without an entry are skipped.
std::vector<settings::AnyTessarineWidget> widgetsFor(const QStringList& ids)
{
    std::vector<settings::AnyTessarineWidget> widgets;
    for (const QString& id : ids) {
        if (auto widget = settings::widgetForId(id))
            widgets.push_back(*widget);
    }
    return widgets;
}

// Without focus groups the strip stands on the first group, which may not be the active one; the
// active id is the fallback when there are no groups.
QString groupShownBy(const settings::FocusGroupManager& groups, bool useFocusGroups)
{
    const QString active = groups.activeFocusGroupId();
    if (useFocusGroups)
        return active;
    const auto all = groups.focusGroups();
    return all.isEmpty() ? active : all.first().id;
}

QString capitalised(const QString& verb)
{
    return verb.left(1).toUpper() + verb.mid(1);
}

} // namespace

// The three sources are asked independently, so one query may give rows from several of them. Each
// kind has its own id prefix, and a running number (conv-0, conv-1) keeps the conversions apart.
QList<QuickCommand> computedCommands(const QString& query, CurrencyRatesStore* currency,
                                     const std::function<void(const QString&)>& copy)
{
    const QString text = trimSpacesAndTabs(query);
    if (text.isEmpty())
        return {};
    // Each action keeps its own copy of the function and the value, because it runs after this
    // call has returned. Without a copy function, running the row does nothing.
    auto copying = [copy](const QString& value) {
        return [copy, value] {
            if (copy)
                copy(value);
        };
    };
    QList<QuickCommand> rows;
    if (const auto result = evaluateArithmetic(text)) {
        rows.append({QStringLiteral("calc-result"),
                     QStringLiteral("= ") + *result,
                     {QStringLiteral("calc"), QStringLiteral("calculate"), QStringLiteral("math")},
                     QStringLiteral("function"),
                     {},
                     {},
                     copying(*result)});
    }
    if (currency) {
        const QList<ConversionPair> pairs = currencyConversions(*currency, text);
        for (qsizetype i = 0; i < pairs.size(); ++i) {
            rows.append({QStringLiteral("fx-%1").arg(i),
                         pairs[i].title,
                         {QStringLiteral("currency"), QStringLiteral("fx"), QStringLiteral("convert")},
                         QStringLiteral("dollarsign.arrow.circlepath"),
                         {},
                         {},
                         copying(pairs[i].value)});
        }
    }
    const QList<ConversionPair> units = unitConversions(text);
    for (qsizetype i = 0; i < units.size(); ++i) {
        rows.append({QStringLiteral("conv-%1").arg(i),
                     units[i].title,
                     {QStringLiteral("convert"), QStringLiteral("conversion"), QStringLiteral("unit")},
                     QStringLiteral("arrow.left.arrow.right"),
                     {},
                     {},
                     copying(units[i].value)});
    }
    return rows;
}

QuickCommandCatalogue::QuickCommandCatalogue(PaletteServices services, QObject* parent)
    : QObject(parent), m_services(std::move(services))
{
    // The parameter has been moved from by now, so the services are read from the member. One that
    // is null is left unwatched.
    if (m_services.focusGroups) {
        connect(m_services.focusGroups, &settings::FocusGroupManager::focusGroupsChanged, this,
                &QuickCommandCatalogue::invalidate);
        connect(m_services.focusGroups, &settings::FocusGroupManager::activeFocusGroupIdChanged, this,
                &QuickCommandCatalogue::invalidate);
    }
    if (m_services.overrides) {
        connect(m_services.overrides, &QuickCommandsTempOverridesStore::overridesChanged, this,
                &QuickCommandCatalogue::invalidate);
    }
    if (m_services.currency)
        connect(m_services.currency, &CurrencyRatesStore::ratesChanged, this, &QuickCommandCatalogue::invalidate);
}

// Setting the same query again keeps the computed rows and sends no signal.
void QuickCommandCatalogue::setQuery(const QString& query)
{
    if (query == m_query)
        return;
    m_query = query;
    invalidate();
}

// Only drops the rows. The next filteredCommands() computes them, so several changes in a row
// before it cost one computation.
void QuickCommandCatalogue::invalidate()
{
    m_rows.reset();
    emit commandsChanged();
}

QList<QuickCommand> QuickCommandCatalogue::filteredCommands()
{
    if (!m_rows) {
        ++m_computeCount;
        // Computing may start a rates fetch whose change signal would drop these rows at once.
        const QSignalBlocker blocker(this);
        // Stored once compute() has returned: a reset made by invalidate() during the computation
        // is overwritten by this assignment.
        m_rows = compute();
    }
    return *m_rows;
}

QList<QuickCommand> QuickCommandCatalogue::compute() const
{
    const auto [mode, modeText] = prefixMode();
    // A prefix mode lists its own rows alone, without calculations or general commands. "a " shows
    // the hint and "a fire" searches the applications for "fire"; a mode whose service is not set
    // gives no rows.
    if (mode == PrefixMode::applications) {
        if (!modeText.isEmpty())
            return m_services.installedAppCommands ? m_services.installedAppCommands(modeText) : QList<QuickCommand>{};
        return {{QStringLiteral("hint-apps"),
                 QStringLiteral("Type an app name…"),
                 {QStringLiteral("apps"), QStringLiteral("hint")},
                 QStringLiteral("app"),
                 {},
                 {},
                 [] {}}};
    }
    if (mode == PrefixMode::files) {
        if (!modeText.isEmpty())
            return m_services.fileSearchCommands ? m_services.fileSearchCommands(modeText) : QList<QuickCommand>{};
        return {{QStringLiteral("hint-files"),
                 QStringLiteral("Type a filename or extension (e.g. png, .png)…"),
                 {QStringLiteral("files"), QStringLiteral("hint")},
                 QStringLiteral("doc"),
                 {},
                 {},
                 [] {}}};
    }

    QList<QuickCommand> rows = computedCommands();
    // A verb counts from its first letter, so "s" already lists the show rows. The matching verb
    // returns from inside the loop, and no file, application or general search runs.
    for (const QString& verb : verbs()) {
        if (!queryMatchesVerb(verb))
            continue;
        QList<QuickCommand> verbRows;
        if (verb == u"show")
            verbRows = showCommands();
        else if (verb == u"hide")
            verbRows = hideCommands();
        else if (verb == u"add")
            verbRows = addCommands();
        else
            verbRows = removeCommands();
        rows += verbRows;
        rows += widgetCommandsAfterVerb(verbRows);
        return rows;
    }
    // A query that names a widget lists that widget's rows in place of the file, application and
    // general ones.
    if (const auto match = matchedWidget()) {
        rows += commandsForWidget(match->widget, textAfterPrefix(match->matchedText, match->dropCount));
        return rows;
    }
    const QString trimmed = m_query.trimmed();
    // Both services get the trimmed query, and their rows are capped here at 20 files and 16
    // applications, however many they return.
    if (m_services.fileSearchCommands)
        rows += m_services.fileSearchCommands(trimmed).mid(0, 20);
    if (m_services.installedAppCommands)
        rows += m_services.installedAppCommands(trimmed).mid(0, 16);
    // An empty query matches every general command, so an empty palette lists them all.
    for (const QuickCommand& command : generalCommands()) {
        if (commandMatchesQuery(m_query, command))
            rows.append(command);
    }
    return rows;
}

QString QuickCommandCatalogue::loweredQuery() const
{
    return trimSpacesAndTabs(m_query).toLower();
}

bool QuickCommandCatalogue::useFocusGroups() const
{
    return m_services.useFocusGroups && m_services.useFocusGroups();
}

// Only white space at the front is skipped, because the space after the letter is what turns a
// mode on: "a " is already application mode, with an empty text, while "a" alone is an ordinary
// query. "  F png" gives file mode with "png", and "add" has no space in second place, so it stays
// a verb.
std::pair<PrefixMode, QString> QuickCommandCatalogue::prefixMode() const
{
    qsizetype start = 0;
    while (start < m_query.size() && m_query.at(start).isSpace())
        ++start;
    const QString leading = m_query.mid(start);
    if (leading.size() >= 2 && leading.at(1) == u' ') {
        const QChar letter = leading.at(0).toLower();
        if (letter == u'a')
            return {PrefixMode::applications, leading.mid(2).trimmed()};
        if (letter == u'f')
            return {PrefixMode::files, leading.mid(2).trimmed()};
    }
    return {PrefixMode::none, m_query.trimmed()};
}

// True for the whole verb ("show"), the verb with an argument ("show cal") and the start of one
// ("sh"), but not for a longer word such as "shower".
bool QuickCommandCatalogue::queryMatchesVerb(const QString& verb) const
{
    const QString query = loweredQuery();
    if (query.isEmpty())
        return false;
    return query == verb || query.startsWith(verb + u' ') || verb.startsWith(query);
}

// The word comes with the number of characters to drop to reach the argument, one more than its
// length for the space: "show cal" gives "show" and 5. A verb typed in part, such as "sh", matches
// but is not a leading word here, so it has no argument.
std::optional<std::pair<QString, int>> QuickCommandCatalogue::leadingVerbWord() const
{
    const QString word = firstWord(loweredQuery());
    for (const QString& verb : verbs()) {
        if (queryMatchesVerb(verb) && word.startsWith(verb))
            return std::pair{word, static_cast<int>(word.size()) + 1};
    }
    return std::nullopt;
}

// For "notes buy milk" with prefix "notes" and 6 to drop, this gives "buy milk". The text is cut
// from the lowered query, so callers get it in lower case. A query that does not start with the
// prefix, as when a widget was found by only part of its id, gives an empty text.
QString QuickCommandCatalogue::textAfterPrefix(const QString& prefix, int dropCount) const
{
    const QString query = loweredQuery();
    if (!query.startsWith(prefix))
        return {};
    // The drop count may reach past the end, as with "notes" and 6; mid() then gives an empty
    // string.
    const QString rest = trimSpacesAndTabs(query.mid(dropCount));
    if (!rest.isEmpty())
        return rest;
    // From here nothing follows the prefix. Only a query that is exactly the prefix goes on to
    // stand as its own text.
    if (query != prefix)
        return {};
    // A prefix that begins a verb is taken as the verb being typed: "h" or "show" gives an empty
    // text, while "note" gives "note". Without this, a bare "show" would look for widgets with
    // "show" in their name or id.
    for (const QString& verb : verbs()) {
        if (verb.startsWith(prefix))
            return {};
    }
    return prefix;
}

// Aliases are tried on the first word, then the catalogue on the whole query. The match carries
// the text to cut off and how many characters to drop, ready for textAfterPrefix().
std::optional<QuickCommandCatalogue::WidgetMatch> QuickCommandCatalogue::matchedWidget() const
{
    const QString query = loweredQuery();
    if (query.isEmpty())
        return std::nullopt;
    const QString word = firstWord(query);
    for (const auto& [alias, widgetId] : widgetAliases()) {
        // Either side may be the start of the other, so "hab" finds "habits", and so does a longer
        // word that begins with it. The first alias that fits wins.
        if (word == alias || alias.startsWith(word) || word.startsWith(alias)) {
            // The match holds the word as typed, not the alias, so that "hab run" loses "hab" and
            // its space and leaves "run".
            if (const auto widget = settings::widgetForId(widgetId))
                return WidgetMatch{*widget, word, static_cast<int>(word.size()) + 1};
            // An alias whose widget is not in the catalogue ends the alias search, and the
            // catalogue is then tried with the same query.
            break;
        }
    }
    for (const settings::AnyTessarineWidget& widget : settings::pickableWidgets()) {
        const QString id = widget.id().toLower();
        // Spaces are taken out of the name but not out of the query: a widget named "Two Words" is
        // found by "twowords".
        const QString name = widget.name().toLower().remove(u' ');
        const bool matches = query == id || id.startsWith(query) || query.startsWith(id + u' ') || query.startsWith(id)
                             || query == name || name.startsWith(query) || query.startsWith(name + u' ')
                             || query.startsWith(name);
        // The id is handed on even when the name matched. Text typed after a name is therefore
        // passed along only if the query starts with the id too.
        if (matches)
            return WidgetMatch{widget, id, static_cast<int>(id.size()) + 1};
    }
    return std::nullopt;
}

// A short query may begin both a verb and a widget: "h" starts "hide" and also the alias "habits".
// The widget's rows then follow the verb's.
QList<QuickCommand> QuickCommandCatalogue::widgetCommandsAfterVerb(const QList<QuickCommand>& verbRows) const
{
    const auto match = matchedWidget();
    if (!match)
        return {};
    // Row ids are built from verb and widget id, so the same command, say hide-habits, can come
    // from both sources; the verb's row is kept and the widget's skipped.
    QSet<QString> taken;
    for (const QuickCommand& row : verbRows)
        taken.insert(row.id);
    QList<QuickCommand> rows;
    for (const QuickCommand& row :
         commandsForWidget(match->widget, textAfterPrefix(match->matchedText, match->dropCount))) {
        if (!taken.contains(row.id))
            rows.append(row);
    }
    return rows;
}

QList<QuickCommand> QuickCommandCatalogue::commandsForWidget(const settings::AnyTessarineWidget& widget,
                                                             const QString& text) const
{
    QList<QuickCommand> rows;
    // A widget may have no provider, or an empty function for one. It still gets the rows that
    // add, remove, show or hide it.
    if (const auto provider = m_services.widgetProviders.constFind(widget.id());
        provider != m_services.widgetProviders.cend() && *provider) {
        rows = (*provider)(text);
    }
    rows += visibilityCommandsForWidget(widget);
    return rows;
}

QList<QuickCommand> QuickCommandCatalogue::computedCommands() const
{
    // The namespace is needed: inside the class, the member of the same name hides the free
    // function.
    return palette::computedCommands(m_query, m_services.currency, m_services.copyToPasteboard);
}

QList<QuickCommand> QuickCommandCatalogue::generalCommands() const
{
    // Wraps a service's function in a copy that can outlive this call, and makes a function that
    // is not set do nothing instead of throwing when the row runs.
    auto run = [](const std::function<void()>& operation) {
        return [operation] {
            if (operation)
                operation();
        };
    };
    QList<QuickCommand> rows{
        {QStringLiteral("settings"),
         QStringLiteral("Open Settings"),
         {QStringLiteral("configure"), QStringLiteral("preferences"), QStringLiteral("setup")},
         QStringLiteral("gearshape"),
         {},
         {},
         run(m_services.openSettings)},
        {QStringLiteral("dark"),
         QStringLiteral("Toggle Dark Mode"),
         {QStringLiteral("dark"), QStringLiteral("light"), QStringLiteral("theme"), QStringLiteral("appearance")},
         QStringLiteral("moon.fill"),
         {},
         {},
         run(m_services.toggleDarkMode)},
        {QStringLiteral("sleep"),
         QStringLiteral("Toggle Prevent Sleep"),
         {QStringLiteral("sleep"), QStringLiteral("awake"), QStringLiteral("caffeine")},
         QStringLiteral("cup.and.saucer.fill"),
         {},
         {},
         run(m_services.togglePreventSleep)},
        {QStringLiteral("mic"),
         QStringLiteral("Toggle Microphone"),
         {QStringLiteral("mic"), QStringLiteral("mute"), QStringLiteral("audio")},
         QStringLiteral("mic.fill"),
         {},
         {},
         run(m_services.toggleMicrophoneMute)},
        {QStringLiteral("quit"),
         QStringLiteral("Quit Tessarine"),
         {QStringLiteral("quit"), QStringLiteral("exit"), QStringLiteral("close")},
         QStringLiteral("power"),
         {},
         {},
         run(m_services.quit)},
    };
    // One row per group, offered only while focus groups are in use. The action copies the group's
    // id, since the loop's reference is gone when it runs, and holds the manager by plain pointer,
    // so the manager must outlive the rows.
    if (useFocusGroups() && m_services.focusGroups) {
        settings::FocusGroupManager* manager = m_services.focusGroups;
        for (const settings::FocusGroup& group : manager->focusGroups()) {
            const QString groupId = group.id;
            rows.append({QStringLiteral("fg-") + group.id,
                         QStringLiteral("Switch to ") + group.name,
                         {group.name.toLower(), QStringLiteral("focus"), QStringLiteral("group")},
                         QStringLiteral("rectangle.3.group"),
                         {},
                         {},
                         [manager, groupId] { manager->activate(groupId); }});
        }
    }
    return rows;
}

// Looks for the whole query as one piece inside the title or a single keyword: "dark mode" is
// found in "Toggle Dark Mode", and "awake" through a keyword of the sleep row.
bool QuickCommandCatalogue::commandMatchesQuery(const QString& query, const QuickCommand& command)
{
    if (query.isEmpty())
        return true;
    const QString lowered = query.toLower();
    if (command.title.toLower().contains(lowered))
        return true;
    for (const QString& keyword : command.keywords) {
        if (keyword.toLower().contains(lowered))
            return true;
    }
    return false;
}

// The active group's own list, without temporary overrides. It is empty when there is no manager
// or when no group has the active id.
QStringList QuickCommandCatalogue::activeGroupWidgetIds() const
{
    if (!m_services.focusGroups)
        return {};
    const QString active = m_services.focusGroups->activeFocusGroupId();
    for (const settings::FocusGroup& group : m_services.focusGroups->focusGroups()) {
        if (group.id == active)
            return group.widgetIds;
    }
    return {};
}

// Unlike activeGroupWidgetIds(), this hands the manager the overrides and the focus group setting.
// The show and hide rows start from this list, the add and remove rows from the other.
QStringList QuickCommandCatalogue::effectiveEnabledWidgetIds() const
{
    if (!m_services.focusGroups)
        return {};
    return m_services.focusGroups->effectiveEnabledWidgetIds(useFocusGroups(), m_services.overrides);
}

// "show cal" gives "cal". "show" and "sh" both give an empty argument, and verbRows() then keeps
// every candidate.
QString QuickCommandCatalogue::verbArgument() const
{
    if (const auto verb = leadingVerbWord())
        return textAfterPrefix(verb->first, verb->second);
    return {};
}

// Builds the row for one verb and one widget, such as "Hide" and the widget's name. Its id, verb
// then widget id, is what widgetCommandsAfterVerb() compares, so both ways of making a row must
// build it here.
QuickCommand QuickCommandCatalogue::visibilityRow(const QString& verb, const settings::AnyTessarineWidget& widget,
                                                  bool fullKeywords) const
{
    QuickCommand row;
    row.id = verb + u'-' + widget.id();
    row.title = capitalised(verb) + u' ' + widget.name();
    row.keywords = fullKeywords ? QStringList{verb, widget.name().toLower(), widget.id()} : QStringList{verb};
    row.icon = widget.icon();
    const QString widgetId = widget.id();
    settings::FocusGroupManager* groups = m_services.focusGroups;
    QuickCommandsTempOverridesStore* overrides = m_services.overrides;
    // The function is copied so that the action need not hold the catalogue itself. The two stores
    // are held by pointer and must still exist when the row runs.
    const std::function<bool()> useGroups = m_services.useFocusGroups;
    // Which group the strip shows is decided when the row runs, not when it was built.
    auto stripGroup = [groups, useGroups] { return groupShownBy(*groups, useGroups && useGroups()); };
    // stripGroup dereferences the manager, so without one the row is returned before any action is
    // set. Show and hide likewise get no action when there is no override store.
    if (!groups)
        return row;
    if (verb == u"show" && overrides) {
        row.action = [overrides, widgetId, stripGroup] { overrides->showTemporarily(widgetId, stripGroup()); };
    } else if (verb == u"hide" && overrides) {
        row.action = [overrides, widgetId, stripGroup] { overrides->hideTemporarily(widgetId, stripGroup()); };
    } else if (verb == u"add") {
        row.action = [groups, widgetId] { groups->addWidget(widgetId); };
    } else if (verb == u"remove") {
        row.action = [groups, overrides, widgetId, stripGroup] {
            // Both group ids are read before the removal, so nothing that removeWidget() sets off
            // can change which overrides are cleared.
            const QString active = groups->activeFocusGroupId();
            const QString shown = stripGroup();
            groups->removeWidget(widgetId);
            if (overrides) {
                // With focus groups off, the strip may stand on the first group while another is
                // active. Overrides of the widget are cleared under both ids, and only once when
                // they are the same.
                overrides->clearOverrides(widgetId, active);
                if (shown != active)
                    overrides->clearOverrides(widgetId, shown);
            }
        };
    }
    return row;
}

// The caller decides which widgets make sense for the verb; this narrows them by the typed
// argument and keeps their order.
QList<QuickCommand> QuickCommandCatalogue::verbRows(const QString& verb,
                                                    const std::vector<settings::AnyTessarineWidget>& candidates) const
{
    const QString argument = verbArgument();
    QList<QuickCommand> rows;
    for (const settings::AnyTessarineWidget& widget : candidates) {
        if (nameOrIdContains(widget, argument))
            rows.append(visibilityRow(verb, widget, true));
    }
    return rows;
}

// Offers the pickable widgets that are not in the effective list; hideCommands() offers those that
// are, so no widget appears under both for the same state.
QList<QuickCommand> QuickCommandCatalogue::showCommands() const
{
    return verbRows(QStringLiteral("show"), pickableWidgetsExcept(effectiveEnabledWidgetIds()));
}

QList<QuickCommand> QuickCommandCatalogue::hideCommands() const
{
    return verbRows(QStringLiteral("hide"), widgetsFor(effectiveEnabledWidgetIds()));
}

// Adding and removing go by the active group's own list. A widget that is only shown for a time
// can therefore still be offered here.
QList<QuickCommand> QuickCommandCatalogue::addCommands() const
{
    return verbRows(QStringLiteral("add"), pickableWidgetsExcept(activeGroupWidgetIds()));
}

QList<QuickCommand> QuickCommandCatalogue::removeCommands() const
{
    return verbRows(QStringLiteral("remove"), widgetsFor(activeGroupWidgetIds()));
}

// Gives one row of each pair that fits the widget's state: add or remove always, show or hide only
// while focus groups are in use.
QList<QuickCommand> QuickCommandCatalogue::visibilityCommandsForWidget(const settings::AnyTessarineWidget& widget) const
{
    const QStringList listed = activeGroupWidgetIds();
    QList<QuickCommand> rows;
    rows.append(
        visibilityRow(listed.contains(widget.id()) ? QStringLiteral("remove") : QStringLiteral("add"), widget, false));
    if (useFocusGroups()) {
        QStringList shown = listed;
        if (m_services.overrides && m_services.focusGroups) {
            // What the overrides keep of the list and what they add together make up what is
            // shown. A listed widget found in neither part gets "remove" and "show"; an unlisted
            // one among the added gets "add" and "hide".
            const auto [kept, added] =
                m_services.overrides->applyOverrides(m_services.focusGroups->activeFocusGroupId(), listed);
            shown = kept + added;
        }
        rows.append(visibilityRow(shown.contains(widget.id()) ? QStringLiteral("hide") : QStringLiteral("show"), widget,
                                  false));
    }
    return rows;
}

} // namespace tessarine::palette

#include "moc_QuickCommandCatalogue.cpp"
