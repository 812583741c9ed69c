/*
 * Carries a share attempt from request to outcome. Preparing an attempt records its id, the
 * manager's outcome counter and its paths, and opens file access; a worker then finds the targets
 * and a menu pops up under the anchor. The chosen target's report closes access and drops the
 * menu, and the outcome is judged on a later event-loop turn. Files are hidden when a reported
 * path matches the attempt and the id and counter are unchanged. Reports without a matching path
 * may still carry providers, whose items are loaded, possibly on several threads, before the same
 * test.
 */
#include "widgets/files/ShareZoneSharePicker.h"

#include "platform/share/ShareTargets.h"
#include "platform/symbols/SymbolMap.h"
#include "platform/words/PlainText.h"
#include "platform/work/WorkerPool.h"
#include "strip/PictureCache.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QMenu>
#include <QMutex>
#include <QProxyStyle>
#include <QStringDecoder>
#include <QTimer>

namespace tessarine::widgets::files {

namespace {

// A menu taller than the screen scrolls, whatever the style would do (some lay it out in columns that
// run off the screen's side).
class ScrollingMenuStyle : public QProxyStyle {
public:
    // Answers a single hint itself and leaves the others to the base style, so the menu otherwise
    // looks like the rest of the application.
    int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                  QStyleHintReturn* answer) const override
    {
        if (hint == QStyle::SH_Menu_Scrollable)
            return 1;
        return QProxyStyle::styleHint(hint, option, widget, answer);
    }
};

std::optional<QString> standardizedFilePath(const QVariant& item)
{
    if (item.typeId() == QMetaType::QUrl) {
        const QUrl url = item.toUrl();
        if (!url.path().isEmpty())
            return standardizedPath(url.path());
        return std::nullopt;
    }
    if (item.typeId() == QMetaType::QString) {
        const QString text = item.toString();
        if (text.startsWith(QLatin1Char('/')))
            return standardizedPath(text);
        if (text.startsWith(QLatin1String("file:"))) {
            // Strict parsing refuses malformed text, where QUrl's default tolerant mode would try
            // to repair it.
            const QUrl url(text, QUrl::StrictMode);
            if (url.isValid() && !url.path().isEmpty())
                return standardizedPath(url.path());
        }
    }
    return std::nullopt;
}

// Walks nested lists to any depth and adds the paths found at the leaves. The set makes a file
// reported twice count once, and values that name no file add nothing.
void collectPaths(const QVariant& item, QSet<QString>& paths)
{
    if (item.typeId() == QMetaType::QVariantList) {
        for (const QVariant& element : item.toList())
            collectPaths(element, paths);
        return;
    }
    // QStringList is a metatype of its own, so the QVariantList branch above does not catch it.
    if (item.typeId() == QMetaType::QStringList) {
        for (const QString& element : item.toStringList())
            collectPaths(element, paths);
        return;
    }
    if (const std::optional<QString> path = standardizedFilePath(item))
        paths.insert(*path);
}

// Flattens nested lists into one list of providers, in reported order. An extension item
// contributes all its attachments, a bare provider itself, and other types are skipped. Unlike the
// paths, duplicates are kept.
void collectProviders(const QVariant& item, QList<SharedItemProvider>& providers)
{
    if (item.typeId() == qMetaTypeId<SharedExtensionItem>()) {
        providers << item.value<SharedExtensionItem>().attachments;
    } else if (item.typeId() == qMetaTypeId<SharedItemProvider>()) {
        providers << item.value<SharedItemProvider>();
    } else if (item.typeId() == QMetaType::QVariantList) {
        for (const QVariant& element : item.toList())
            collectProviders(element, providers);
    }
}

// The path a loaded provider item names, if any.
std::optional<QString> loadedFilePath(const QVariant& item)
{
    if (item.typeId() == QMetaType::QUrl) {
        const QUrl url = item.toUrl();
        if (url.isLocalFile() && !url.toLocalFile().isEmpty())
            return standardizedPath(url.toLocalFile());
        return std::nullopt;
    }
    if (item.typeId() == QMetaType::QByteArray) {
        QStringDecoder decoder(QStringDecoder::Utf8);
        // The decoder's call returns a lazy object, and storing it in a QString is what runs the
        // decoding. With auto here, hasError() would be asked before any byte had been read.
        QString text = decoder(item.toByteArray());
        if (decoder.hasError())
            return std::nullopt;
        while (!text.isEmpty() && (text.front().isSpace() || text.front() == QChar(u'\0')))
            text.remove(0, 1);
        while (!text.isEmpty() && (text.back().isSpace() || text.back() == QChar(u'\0')))
            text.chop(1);
        // A bare path such as "/tmp/a.txt" can parse as a valid URL, but without a scheme it is
        // not a local file URL, so it falls through to the slash test below.
        const QUrl url(text, QUrl::StrictMode);
        if (url.isValid() && url.isLocalFile())
            return standardizedPath(url.toLocalFile());
        if (text.startsWith(QLatin1Char('/')))
            return standardizedPath(text);
    }
    return std::nullopt;
}

} // namespace

ShareZoneSharePickerCoordinator::ShareZoneSharePickerCoordinator(ShareZoneManager& manager,
                                                                 ShareZoneSettingsStore& settings,
                                                                 platform::ShareTargets& targets, QObject* parent)
    : QObject(parent), m_manager(manager), m_settings(settings), m_targets(targets)
{
}

// The menu has no parent, so it must be released here; file access still open from the last
// attempt is closed too.
ShareZoneSharePickerCoordinator::~ShareZoneSharePickerCoordinator()
{
    endSecurityScopedAccess();
    releasePicker();
}

// The id and counter recorded here are the pair that hideIfStillCurrent compares later, so
// preparing a new attempt makes a late outcome of the previous one stale.
void ShareZoneSharePickerCoordinator::prepareShareSession(const QList<QUrl>& urls)
{
    m_sessionId = QUuid::createUuid();
    m_epochAtPrepare = m_manager.shareOutcomeEpoch();
    m_paths.clear();
    for (const QUrl& url : urls)
        m_paths.insert(standardizedPath(url.path()));
    // The previous attempt's access ends before the new one opens, so m_accessPaths holds just the
    // paths this attempt started and each start gets one stop.
    endSecurityScopedAccess();
    for (const QUrl& url : urls) {
        // A file whose access does not start is still shared, and its access is not stopped later.
        if (m_manager.grants().startAccess(url.toLocalFile()))
            m_accessPaths << url.toLocalFile();
    }
}

void ShareZoneSharePickerCoordinator::endSecurityScopedAccess()
{
    for (const QString& path : std::as_const(m_accessPaths))
        m_manager.grants().stopAccess(path);
    // Clearing the list makes a repeated call do nothing, which matters because new attempts,
    // reports and the destructor all call this.
    m_accessPaths.clear();
}

// deleteLater keeps the menu alive until control is back in the event loop, so a release that
// comes while one of its actions is being handled does not destroy it midway. The pointer is
// cleared at once, so the menu no longer counts as current.
void ShareZoneSharePickerCoordinator::releasePicker()
{
    if (m_picker)
        m_picker->deleteLater();
    m_picker = nullptr;
}

void ShareZoneSharePickerCoordinator::presentSharePicker(const QList<QUrl>& items, QWidget* anchorView)
{
    prepareShareSession(items);
    releasePicker();
    const quint64 request = ++m_pickerRequest;
    QElapsedTimer asked;
    asked.start();
    QPointer<QWidget> anchor(anchorView);
    // The worker gets this pointer rather than the coordinator, whose members belong to the main
    // thread. The targets object must therefore outlive the job.
    platform::ShareTargets* targets = &m_targets;
    platform::runInBackground(
        this, [targets, items] { return targets->targets(items); },
        [this, request, anchor, items, asked](QList<platform::ShareTarget> offered) {
            if (request != m_pickerRequest)
                return;
            QMenu* menu = makeMenu(offered, items);
            m_picker = menu;
            QPointer<ShareZoneSharePickerCoordinator> self(this);
            // The time the worker took counts towards the delay. An answer after 120 ms waits
            // another 80 ms, and one after 350 ms shows on the next event-loop turn, since the
            // wait is held at zero or more.
            const int wait = int(std::max<qint64>(0, kShowDelayMs - asked.elapsed()));
            // The menu is the timer's context object, so deleting it, as a newer request does,
            // also cancels the pending popup.
            QTimer::singleShot(wait, menu, [self, anchor, menu] {
                if (!anchor || !self)
                    return;
                // An anchor without a size is treated as one pixel. QRect's bottom is its last
                // row, so a 20 by 20 anchor has its bottom left at (0, 19), and adding one row
                // puts the menu at y = 20, just below it.
                const QRect bounds = anchor->rect().isEmpty() ? QRect(0, 0, 1, 1) : anchor->rect();
                menu->popup(anchor->mapToGlobal(bounds.bottomLeft() + QPoint(0, 1)));
                emit self->pickerShown(menu);
            });
        });
}

// Lists targets without an application name first, then the applications, either inline or in a
// submenu. The menu is created without a parent; the caller keeps it in m_picker and releasePicker
// frees it.
QMenu* ShareZoneSharePickerCoordinator::makeMenu(const QList<platform::ShareTarget>& offered, const QList<QUrl>& items)
{
    auto* menu = new QMenu;
    menu->setObjectName(QStringLiteral("shareMenu"));
    // The targets' icons are decoded on workers: they show as they arrive.
    strip::repaintWhenPicturesArrive(menu);
    const auto add = [this, items](QMenu* into, const platform::ShareTarget& target, const QString& text,
                                   bool withIcon) {
        QAction* action = into->addAction(platform::plainMenuText(text));
        if (withIcon)
            action->setIcon(strip::namedPictureIcon(target.iconName, {}));
        action->setData(target.id);
        // Copied because the target is a reference into a list that is gone by the time the action
        // is triggered.
        const QString id = target.id;
        connect(action, &QAction::triggered, this, [this, id, items] {
            // The report can arrive after the coordinator has been destroyed, so the callback
            // holds a guarded pointer instead of this.
            QPointer<ShareZoneSharePickerCoordinator> self(this);
            m_targets.share(id, items, [self](const platform::ShareReport& report) {
                if (!self)
                    return;
                if (report.shared)
                    self->didShareItems(report.items);
                else
                    self->didFailToShareItems();
            });
        });
    };
    QList<platform::ShareTarget> applications;
    for (const platform::ShareTarget& target : offered) {
        if (target.applicationName.isEmpty())
            add(menu, target, target.title, true);
        else
            applications << target;
    }
    // The split is all or nothing: six applications are listed inline, but with seven all seven go
    // into the submenu.
    if (applications.size() <= kInlineApplications) {
        for (const platform::ShareTarget& target : std::as_const(applications))
            add(menu, target, target.title, true);
    } else {
        // Every application that opens text files can be hundreds: they go, by name, into a submenu
        // that scrolls rather than runs off the screen, their icons looked up when it opens.
        QMenu* more = menu->addMenu(QStringLiteral("Open With"));
        more->setObjectName(QStringLiteral("openWithMenu"));
        strip::repaintWhenPicturesArrive(more);
        auto* style = new ScrollingMenuStyle;
        // QWidget::setStyle does not take ownership, so the style is made a child of the submenu
        // and is deleted with it.
        style->setParent(more);
        more->setStyle(style);
        for (const platform::ShareTarget& target : std::as_const(applications))
            add(more, target, target.applicationName, false);
        // Actions and applications are matched by index, which holds because the submenu's actions
        // were added in the order of that list and nothing else is added to it. Actions that
        // already have an icon are skipped when the submenu opens again.
        connect(more, &QMenu::aboutToShow, more, [more, applications] {
            const QList<QAction*> actions = more->actions();
            for (qsizetype i = 0; i < actions.size() && i < applications.size(); ++i) {
                if (actions[i]->icon().isNull())
                    actions[i]->setIcon(strip::namedPictureIcon(applications[i].iconName, {}));
            }
        });
    }
    // A disabled entry tells the user why there is nothing to choose; without it the menu would
    // have no entries to show.
    if (menu->isEmpty())
        menu->addAction(QStringLiteral("No way to share these files"))->setEnabled(false);
    return menu;
}

// Access and menu are given up at once, since judging the outcome needs just the recorded paths.
// The judgement itself is posted, so it runs after the target's callback has returned.
void ShareZoneSharePickerCoordinator::didShareItems(const QVariantList& items)
{
    endSecurityScopedAccess();
    releasePicker();
    QTimer::singleShot(0, this, [this, items] { evaluateOutcome(items); });
}

// Tries the cheap test first: paths named directly in the report. Providers are loaded when none
// of those belongs to the attempt, and with no providers either, the attempt ends without hiding
// anything.
void ShareZoneSharePickerCoordinator::evaluateOutcome(const QVariantList& items)
{
    if (!m_settings.hideAfterSharing()) {
        m_paths.clear();
        return;
    }
    // These are copies because loading providers takes time, during which a new attempt may
    // overwrite the members.
    const QUuid session = m_sessionId;
    const quint64 epoch = m_epochAtPrepare;
    const QSet<QString> paths = m_paths;
    const QSet<QString> shared = sharedFilePaths(items);
    if (shared.intersects(paths)) {
        hideIfStillCurrent(session, epoch, paths, shared);
        return;
    }
    const QList<SharedItemProvider> providers = sharedItemProviders(items);
    if (providers.isEmpty()) {
        m_paths.clear();
        return;
    }
    QPointer<ShareZoneSharePickerCoordinator> self(this);
    loadSharedFilePaths(providers, [self, session, epoch, paths](QSet<QString> loaded) {
        if (!self)
            return;
        QTimer::singleShot(0, self.data(), [self, session, epoch, paths, loaded] {
            // The setting is read again because it may have been switched off while the providers
            // were loading.
            if (self && self->m_settings.hideAfterSharing())
                self->hideIfStillCurrent(session, epoch, paths, loaded);
        });
    });
}

void ShareZoneSharePickerCoordinator::hideIfStillCurrent(const QUuid& session, quint64 epoch,
                                                         const QSet<QString>& paths, const QSet<QString>& shared)
{
    // A newer request, a change of the setting or a drop since the attempt was prepared: hide nothing.
    if (m_sessionId != session || m_manager.shareOutcomeEpoch() != epoch)
        return;
    // One reported match is enough for the whole attempt: with a and b offered and a alone
    // reported, both paths are passed on to be hidden.
    if (shared.intersects(paths) && m_settings.hideAfterSharing() && !paths.isEmpty())
        m_manager.markSharedFilesHidden(paths);
    // Clearing the paths keeps a second report of the same attempt from hiding anything. The early
    // return above leaves them alone, since they may belong to a newer attempt.
    m_paths.clear();
}

void ShareZoneSharePickerCoordinator::didFailToShareItems()
{
    endSecurityScopedAccess();
    releasePicker();
    QTimer::singleShot(0, this, [this] {
        // A fresh id makes an outcome still being worked out for the failed attempt miss the
        // session check in hideIfStillCurrent.
        m_sessionId = QUuid::createUuid();
        m_paths.clear();
    });
}

QSet<QString> ShareZoneSharePickerCoordinator::sharedFilePaths(const QVariantList& items)
{
    QSet<QString> paths;
    // Wrapping the list in a QVariant lets the recursive collector treat the top level like any
    // nested list.
    collectPaths(QVariant(items), paths);
    return paths;
}

QList<SharedItemProvider> ShareZoneSharePickerCoordinator::sharedItemProviders(const QVariantList& items)
{
    QList<SharedItemProvider> providers;
    collectProviders(QVariant(items), providers);
    return providers;
}

// Counts outstanding loads in a group shared by the callbacks, and the last one to leave delivers.
// Two usable providers raise the count from 1 to 3, and their two callbacks plus the final call
// below bring it to 0. With no usable provider that final call alone delivers an empty set.
void ShareZoneSharePickerCoordinator::loadSharedFilePaths(const QList<SharedItemProvider>& providers,
                                                          std::function<void(QSet<QString>)> deliver)
{
    struct Group {
        QMutex lock;
        QSet<QString> paths;
        int pending = 1; // the loop below holds one until every load has started
        std::function<void(QSet<QString>)> deliver;
    };
    auto group = std::make_shared<Group>();
    group->deliver = std::move(deliver);
    auto leave = [group] {
        QMutexLocker locker(&group->lock);
        if (--group->pending > 0)
            return;
        QSet<QString> paths = group->paths;
        locker.unlock();
        // Queued on the application object, so delivery happens on the main thread and never from
        // inside this function, even if every load finishes at once.
        QMetaObject::invokeMethod(
            QCoreApplication::instance(), [group, paths] { group->deliver(paths); }, Qt::QueuedConnection);
    };
    for (const SharedItemProvider& provider : providers) {
        if (!provider.hasFileURL || !provider.load)
            continue;
        {
            QMutexLocker locker(&group->lock);
            // Raised before the load starts, because the callback may run before load() returns.
            ++group->pending;
        }
        provider.load([group, leave](const QVariant& item, bool failed) {
            if (!failed) {
                if (const std::optional<QString> path = loadedFilePath(item)) {
                    QMutexLocker locker(&group->lock);
                    group->paths.insert(*path);
                }
            }
            // Runs for failures and unusable items too, or the count would not reach zero and
            // nothing would be delivered. The insert's lock is already released here; QMutex is
            // not recursive, so holding it would deadlock in leave().
            leave();
        });
    }
    leave();
}

} // namespace tessarine::widgets::files

#include "moc_ShareZoneSharePicker.cpp"
