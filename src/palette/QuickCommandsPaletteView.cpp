#include "palette/QuickCommandsPaletteView.h"

#include "palette/CurrencyRatesStore.h"
#include "palette/FileSearchIndexStore.h"
#include "palette/FileThumbnail.h"
#include "palette/FileTypeIcons.h"
#include "palette/InstalledAppsIndexStore.h"

#include "settings/WidgetIconView.h"

#include "platform/work/WorkerPool.h"
#include "strip/PictureCache.h"

#include <QAccessible>
#include <QFutureWatcher>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QListView>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QScrollBar>
#include <QSet>
#include <QStyledItemDelegate>
#include <QTimer>
#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>

namespace tessarine::palette {

namespace {

constexpr int kIconColumn = 44;
constexpr int kIconSize = 34;
constexpr int kCornerRadius = 22;

constexpr int kRowHeight = 50;
constexpr int kRowMargin = 16;
constexpr int kTitleGap = 14;

// Titles are cut to this before they are laid out: far more than a row can show, and a file name or
// a group's name of megabytes is never measured whole at each paint.
constexpr qsizetype kTitleCut = 2000;

} // namespace

// What a row shows. The action stays with the command: a click runs the command at the row's place.
struct PaletteRowItem {
    QString id;
    QString title;
    QString icon;
    QIcon image;
    // The file whose picture the row shows, when its type has one.
    QUrl thumbnailUrl;
    ThumbnailStyle thumbnailStyle = ThumbnailStyle::imageSquare;

    bool operator==(const PaletteRowItem& other) const
    {
        return id == other.id && title == other.title && icon == other.icon
               && image.cacheKey() == other.image.cacheKey() && thumbnailUrl == other.thumbnailUrl;
    }
};

namespace {

PaletteRowItem rowItem(const QuickCommand& command)
{
    PaletteRowItem item{command.id, command.title.left(kTitleCut), command.icon, command.iconImage, {}, {}};
    if (!command.previewFileURL.isEmpty() && canShowFileThumbnail(command.previewFileURL)) {
        item.thumbnailUrl = command.previewFileURL;
        item.thumbnailStyle = thumbnailStyle(command.previewFileURL);
    }
    return item;
}

QVariant rowData(const PaletteRowItem& item, int role)
{
    switch (role) {
    case Qt::DisplayRole:
    case Qt::AccessibleTextRole:
        return item.title;
    case Qt::AccessibleDescriptionRole:
        // What kind of row it is, heard after its title.
        return spokenRowKind(item.id);
    default:
        return {};
    }
}

// The rows under the search line: one view however many commands match. The search line keeps the
// keys, so the highlight is the list's selection, moved by the palette; a press runs the row under the
// pointer and the mouse never moves the highlight.
class PaletteResultsView : public QListView {
public:
    using QListView::QListView;

    std::function<void(int row)> onClick;
    std::function<void()> onResized;

protected:
    void mousePressEvent(QMouseEvent* event) override
    {
        const QModelIndex index = indexAt(event->position().toPoint());
        if (event->button() == Qt::LeftButton && index.isValid() && onClick)
            onClick(index.row());
        event->accept();
    }
    void mouseMoveEvent(QMouseEvent* event) override { event->accept(); }
    void mouseReleaseEvent(QMouseEvent* event) override { event->accept(); }
    void mouseDoubleClickEvent(QMouseEvent* event) override { event->accept(); }
    // The toolkit's own handler asks the display where the pointer is, a round trip, at every scroll
    // (each key press that moves the highlight, each resize of the opening), to track the row under
    // it: this list draws no row under the pointer and the pointer never moves the highlight.
    void verticalScrollbarValueChanged(int) override {}
    void resizeEvent(QResizeEvent* event) override
    {
        QListView::resizeEvent(event);
        if (onResized)
            onResized();
    }
};

// Draws a row: the highlight, the icon in a 44-point column (the file's picture once loaded, else the
// command's image, else its symbol) and the title.
class PaletteRowDelegate : public QStyledItemDelegate {
public:
    PaletteRowDelegate(const strip::KeyedListModel<PaletteRowItem>& model, const QHash<QUrl, QImage>& thumbnails,
                       QObject* parent)
        : QStyledItemDelegate(parent), m_model(model), m_thumbnails(thumbnails)
    {
    }

    QSize sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const override { return {1, kRowHeight}; }

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        if (index.row() >= m_model.rowCount())
            return;
        const PaletteRowItem& item = m_model.item(index.row());
        const QRect row = option.rect;
        const QWidget* view = option.widget;
        painter->save();
        if (option.state & QStyle::State_Selected) {
            QColor accent = option.palette.color(QPalette::Highlight);
            accent.setAlphaF(0.2);
            painter->fillRect(row, accent);
        }
        const QRect iconFrame(row.left() + kRowMargin, row.top() + (kRowHeight - kIconSize) / 2, kIconColumn,
                              kIconSize);
        const QImage thumbnail = item.thumbnailUrl.isEmpty() ? QImage() : m_thumbnails.value(item.thumbnailUrl);
        if (!thumbnail.isNull()) {
            const QSize frame = fileThumbnailFrame(kIconSize, item.thumbnailStyle, thumbnail);
            paintFileThumbnail(
                *painter,
                QRectF(QPointF(iconFrame.left() + (kIconColumn - frame.width()) / 2, iconFrame.top()), QSizeF(frame)),
                thumbnail, item.thumbnailStyle);
        } else if (!item.image.isNull()) {
            item.image.paint(painter, QRect(iconFrame.left() + (kIconColumn - kIconSize) / 2, iconFrame.top(),
                                            kIconSize, kIconSize));
        } else if (item.thumbnailUrl.isEmpty()) {
            // A list paints its rows in its viewport: that is what is redrawn when the symbol arrives.
            const auto* list = qobject_cast<const QAbstractScrollArea*>(view);
            QWidget* painted = list ? list->viewport() : const_cast<QWidget*>(view);
            settings::WidgetIconView::paintIcon(painted, *painter, iconFrame, item.icon, kIconSize * 0.6,
                                                option.palette.color(QPalette::PlaceholderText),
                                                view ? view->font() : option.font, view ? view->logicalDpiY() : 96);
        }
        QFont titleFont = view ? view->font() : option.font;
        titleFont.setPixelSize(15);
        const int left = row.left() + kRowMargin + kIconColumn + kTitleGap;
        const int available = std::max(0, row.right() + 1 - left - kRowMargin);
        painter->setFont(titleFont);
        painter->setPen(option.palette.color(QPalette::WindowText));
        painter->drawText(QRect(left, row.top(), available, row.height()), Qt::AlignLeft | Qt::AlignVCenter,
                          QFontMetrics(titleFont).elidedText(item.title, Qt::ElideRight, available));
        painter->restore();
    }

private:
    const strip::KeyedListModel<PaletteRowItem>& m_model;
    const QHash<QUrl, QImage>& m_thumbnails;
};

// A small spinner beside "Indexing…".
class BusyIndicator : public QWidget {
public:
    explicit BusyIndicator(QWidget* parent) : QWidget(parent)
    {
        setFixedSize(14, 14);
        m_timer.setInterval(80);
        QObject::connect(&m_timer, &QTimer::timeout, this, [this] {
            m_step = (m_step + 1) % 12;
            update();
        });
    }

protected:
    void showEvent(QShowEvent*) override { m_timer.start(); }
    void hideEvent(QHideEvent*) override { m_timer.stop(); }
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.translate(width() / 2.0, height() / 2.0);
        QColor color = palette().color(QPalette::PlaceholderText);
        for (int i = 0; i < 12; ++i) {
            color.setAlphaF(0.15 + 0.85 * (((i - m_step + 12) % 12) / 11.0));
            painter.setPen(QPen(color, 1.6, Qt::SolidLine, Qt::RoundCap));
            painter.drawLine(QPointF(0, 3.5), QPointF(0, 6.5));
            painter.rotate(30);
        }
    }

private:
    QTimer m_timer;
    int m_step = 0;
};

} // namespace

PaletteSearchField::PaletteSearchField(QWidget* parent) : QLineEdit(parent)
{
    setFrame(false);
    setAttribute(Qt::WA_MacShowFocusRect, false);
    QFont f = font();
    f.setPixelSize(18);
    setFont(f);
    QPalette p = palette();
    p.setColor(QPalette::Base, Qt::transparent);
    setPalette(p);
}

bool PaletteSearchField::event(QEvent* event)
{
    // Tab would move the focus before keyPressEvent saw it.
    if (event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Tab && !(key->modifiers() & Qt::ShiftModifier)) {
            emit arrowDown();
            return true;
        }
        if (key->key() == Qt::Key_Backtab)
            return true;
    }
    return QLineEdit::event(event);
}

void PaletteSearchField::keyPressEvent(QKeyEvent* event)
{
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        emit submitted();
        return;
    case Qt::Key_Up:
        emit arrowUp();
        return;
    case Qt::Key_Down:
        emit arrowDown();
        return;
    case Qt::Key_Escape:
        event->ignore();
        return;
    default:
        QLineEdit::keyPressEvent(event);
    }
}

QuickCommandsPaletteView::QuickCommandsPaletteView(PaletteServices services, PaletteViewSources sources,
                                                   std::function<void()> onDismiss, QWidget* parent)
    : QWidget(parent)
    , m_catalogue(std::make_unique<QuickCommandCatalogue>(std::move(services)))
    , m_sources(sources)
    , m_onDismiss(std::move(onDismiss))
{
    setObjectName(QStringLiteral("quickCommandsPalette"));
    setMinimumSize(kWidth, kHeight);
    setAttribute(Qt::WA_TranslucentBackground);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    auto* searchLine = new QWidget(this);
    searchLine->setObjectName(QStringLiteral("paletteSearchLine"));
    auto* searchLayout = new QHBoxLayout(searchLine);
    searchLayout->setContentsMargins(16, 16, 16, 16);
    searchLayout->setSpacing(12);
    auto* glass = new settings::WidgetIconView(QStringLiteral("magnifyingglass"), 18,
                                               palette().color(QPalette::PlaceholderText), searchLine);
    searchLayout->addWidget(glass);
    m_field = new PaletteSearchField(searchLine);
    m_field->setPlaceholderText(QStringLiteral("Type a command…"));
    m_field->setAccessibleName(QStringLiteral("Search commands"));
    searchLayout->addWidget(m_field, 1);
    m_indexing = new QWidget(searchLine);
    auto* indexingLayout = new QHBoxLayout(m_indexing);
    indexingLayout->setContentsMargins(0, 0, 0, 0);
    indexingLayout->setSpacing(8);
    indexingLayout->addWidget(new BusyIndicator(m_indexing));
    auto* indexingText = new QLabel(QStringLiteral("Indexing…"), m_indexing);
    QFont caption = indexingText->font();
    caption.setPointSizeF(caption.pointSizeF() * 0.85);
    indexingText->setFont(caption);
    indexingText->setForegroundRole(QPalette::PlaceholderText);
    indexingLayout->addWidget(indexingText);
    searchLayout->addWidget(m_indexing);
    layout->addWidget(searchLine);

    auto* divider = new QWidget(this);
    divider->setFixedHeight(1);
    divider->setObjectName(QStringLiteral("paletteDivider"));
    divider->setAutoFillBackground(true);
    QPalette dividerPalette = divider->palette();
    QColor line = dividerPalette.color(QPalette::Mid);
    line.setAlphaF(0.6);
    dividerPalette.setColor(QPalette::Window, line);
    divider->setPalette(dividerPalette);
    layout->addWidget(divider);

    m_model =
        new strip::KeyedListModel<PaletteRowItem>([](const PaletteRowItem& item) { return item.id; }, &rowData, this);
    auto* results = new PaletteResultsView(this);
    m_results = results;
    m_results->setObjectName(QStringLiteral("paletteResults"));
    m_results->setAccessibleName(QStringLiteral("Results"));
    m_results->setModel(m_model);
    m_results->setItemDelegate(new PaletteRowDelegate(*m_model, m_thumbnails, m_results));
    m_results->setUniformItemSizes(true);
    m_results->setSelectionMode(QAbstractItemView::SingleSelection);
    m_results->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    m_results->verticalScrollBar()->setSingleStep(kRowHeight / 2);
    // The search line keeps the keys; the rows scroll with the highlight.
    m_results->setFocusPolicy(Qt::NoFocus);
    m_results->setFrameShape(QFrame::NoFrame);
    m_results->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_results->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // The body's rounded corners show through the list.
    m_results->setAutoFillBackground(false);
    m_results->viewport()->setAutoFillBackground(false);
    // An application's icon named by a picture file or a theme arrives from a worker.
    strip::repaintWhenPicturesArrive(m_results->viewport());
    const QPointer<QuickCommandsPaletteView> self(this);
    results->onClick = [self](int row) {
        if (self && row >= 0 && row < self->m_shownRows.size())
            self->runCommand(self->m_shownRows.at(row));
    };
    results->onResized = [this] { m_thumbnailTimer.start(); };
    // A query that matches nothing says so where the rows would be.
    m_noResults = new QLabel(QStringLiteral("No results"), this);
    m_noResults->setObjectName(QStringLiteral("paletteNoResults"));
    m_noResults->setTextFormat(Qt::PlainText);
    m_noResults->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    m_noResults->setContentsMargins(16, 24, 16, 0);
    m_noResults->setForegroundRole(QPalette::PlaceholderText);
    m_noResults->hide();
    layout->addWidget(m_noResults);
    layout->addWidget(m_results, 1);
    connect(m_results->verticalScrollBar(), &QScrollBar::valueChanged, this,
            &QuickCommandsPaletteView::showVisibleThumbnails);
    m_thumbnailTimer.setSingleShot(true);
    m_thumbnailTimer.setInterval(0);
    connect(&m_thumbnailTimer, &QTimer::timeout, this, &QuickCommandsPaletteView::showVisibleThumbnails);
    setFocusProxy(m_field);

    connect(m_field, &QLineEdit::textChanged, this, &QuickCommandsPaletteView::setQuery);
    connect(m_field, &PaletteSearchField::submitted, this, [this] {
        if (m_sources.notifications)
            m_sources.notifications->post(tessarineQuickCommandExecute);
        else
            runSelectedCommand();
    });
    connect(m_field, &PaletteSearchField::arrowUp, this, &QuickCommandsPaletteView::moveSelectionUp);
    connect(m_field, &PaletteSearchField::arrowDown, this, &QuickCommandsPaletteView::moveSelectionDown);
    connect(m_catalogue.get(), &QuickCommandCatalogue::commandsChanged, this, [this] {
        // A burst of store changes redraws once; rows a key press already drew are not drawn again.
        QMetaObject::invokeMethod(
            this,
            [this] {
                if (m_catalogue->filteredCommands().constData() != m_shownRows.constData())
                    rebuildRows();
            },
            Qt::QueuedConnection);
    });
    if (m_sources.apps) {
        connect(m_sources.apps, &InstalledAppsIndexStore::appsChanged, m_catalogue.get(),
                &QuickCommandCatalogue::invalidate);
        connect(m_sources.apps, &InstalledAppsIndexStore::appsChanged, this,
                &QuickCommandsPaletteView::prepareAppIcons);
    }
    if (m_sources.files) {
        connect(m_sources.files, &FileSearchIndexStore::filesChanged, m_catalogue.get(),
                &QuickCommandCatalogue::invalidate);
        connect(m_sources.files, &FileSearchIndexStore::indexingChanged, this,
                &QuickCommandsPaletteView::updateIndexing);
        connect(m_sources.files, &FileSearchIndexStore::filesChanged, this,
                &QuickCommandsPaletteView::prepareFileTypeIcons);
    }
    if (m_sources.notifications) {
        m_executeToken = m_sources.notifications->addObserver(
            tessarineQuickCommandExecute, [this](const platform::Notification&) { runSelectedCommand(); });
    }
    updateIndexing();
    rebuildRows();
}

QuickCommandsPaletteView::~QuickCommandsPaletteView() = default;

void QuickCommandsPaletteView::setQuery(const QString& query)
{
    if (m_field->text() != query)
        m_field->setText(query); // comes back through textChanged
    if (query == m_catalogue->query())
        return;
    m_selectedIndex = 0;
    m_catalogue->setQuery(query);
    rebuildRows();
    announceHighlight();
}

int QuickCommandsPaletteView::clampedIndex() const
{
    const int count = static_cast<int>(m_shownRows.size());
    if (count == 0 || m_selectedIndex < 0)
        return 0;
    return std::min(m_selectedIndex, count - 1);
}

bool QuickCommandsPaletteView::isShowingIndexing() const
{
    return !m_indexing->isHidden();
}

bool QuickCommandsPaletteView::isShowingNoResults() const
{
    return !m_noResults->isHidden();
}

void QuickCommandsPaletteView::rebuildRows()
{
    m_shownRows = m_catalogue->filteredCommands();
    const int count = static_cast<int>(m_shownRows.size());
    QList<PaletteRowItem> items;
    items.reserve(count);
    m_thumbnailUrls.clear();
    for (const QuickCommand& command : std::as_const(m_shownRows)) {
        items.append(rowItem(command));
        if (!items.back().thumbnailUrl.isEmpty())
            m_thumbnailUrls.insert(items.back().thumbnailUrl);
    }
    // Pictures are kept for the files listed now: a list of other files lets go of them.
    m_thumbnails.removeIf(
        [this](QHash<QUrl, QImage>::iterator entry) { return !m_thumbnailUrls.contains(entry.key()); });
    // The rows follow by difference: a key press that keeps a row repaints no more than it.
    m_model->setItems(items);
    m_noResults->setVisible(count == 0 && !m_catalogue->query().trimmed().isEmpty());
    m_highlighted = -1;
    updateHighlight(true);
    // Once this key press's rows are on screen: a zero timer fires when the event loop has nothing
    // else to do, after the frame (a queued call would run before it and hold it up).
    m_thumbnailTimer.start();
}

void QuickCommandsPaletteView::showVisibleThumbnails()
{
    // Rows have one height, so which are on screen follows from the scroll position alone. A key press
    // that lists twenty files starts no twenty loads.
    const int count = static_cast<int>(m_model->rowCount());
    if (count == 0)
        return;
    const int top = m_results->verticalScrollBar()->value();
    const int bottom = top + m_results->viewport()->height();
    const int last = std::min(count - 1, std::max(0, bottom - 1) / kRowHeight);
    for (int row = std::max(0, top / kRowHeight); row <= last; ++row)
        loadThumbnail(m_model->item(row).thumbnailUrl);
}

void QuickCommandsPaletteView::loadThumbnail(const QUrl& url)
{
    if (url.isEmpty() || m_thumbnails.contains(url) || m_loadingThumbnails.contains(url))
        return;
    m_loadingThumbnails.insert(url);
    // The watcher belongs to the palette: a palette that goes away never hears of its load.
    auto* watcher = new QFutureWatcher<std::optional<QImage>>(this);
    connect(watcher, &QFutureWatcher<std::optional<QImage>>::finished, this, [this, watcher, url] {
        watcher->deleteLater();
        m_loadingThumbnails.remove(url);
        // The rows may list other files by now. A file that has no picture keeps its type icon, and
        // is remembered so it is not read again at every paint.
        if (!m_thumbnailUrls.contains(url))
            return;
        m_thumbnails.insert(url, watcher->result().value_or(QImage()));
        m_results->viewport()->update();
    });
    watcher->setFuture(QtConcurrent::run(&platform::workerPool(),
                                         [path = url.toLocalFile(), pixels = thumbnailLoadPixels(devicePixelRatioF())] {
                                             return loadPreviewImage(path, pixels);
                                         }));
}

QRect QuickCommandsPaletteView::rowRect(int row) const
{
    return row >= 0 && row < m_model->rowCount() ? m_results->visualRect(m_model->index(row)) : QRect();
}

bool QuickCommandsPaletteView::showsThumbnail(int row) const
{
    return row >= 0 && row < m_model->rowCount() && !m_model->item(row).thumbnailUrl.isEmpty()
           && !m_thumbnails.value(m_model->item(row).thumbnailUrl).isNull();
}

int QuickCommandsPaletteView::thumbnailCount() const
{
    return int(std::count_if(m_thumbnails.cbegin(), m_thumbnails.cend(),
                             [](const QImage& picture) { return !picture.isNull(); }));
}

int QuickCommandsPaletteView::shownRowCount() const
{
    return m_model->rowCount();
}

QStringList QuickCommandsPaletteView::shownRowIds() const
{
    QStringList ids;
    ids.reserve(m_model->rowCount());
    for (const PaletteRowItem& item : m_model->items())
        ids.append(item.id);
    return ids;
}

void QuickCommandsPaletteView::updateHighlight(bool scroll)
{
    const int index = clampedIndex();
    QItemSelectionModel* selection = m_results->selectionModel();
    if (m_model->rowCount() == 0) {
        selection->clear();
    } else {
        const QModelIndex highlighted = m_model->index(index);
        if (selection->currentIndex() != highlighted || !selection->isSelected(highlighted))
            selection->setCurrentIndex(highlighted, QItemSelectionModel::ClearAndSelect);
    }
    if (scroll && index != m_highlighted && index < m_model->rowCount()) {
        // Rows have one height, so the row's place is known without a layout pass; the highlight is
        // kept half a view from either edge, as far as the list allows.
        QScrollBar* bar = m_results->verticalScrollBar();
        const int y = index * kRowHeight + kRowHeight / 2;
        const int height = m_results->viewport()->height();
        const int margin = height / 2;
        bar->setRange(0, std::max(0, m_model->rowCount() * kRowHeight - height));
        if (y - margin < bar->value())
            bar->setValue(std::max(0, y - margin));
        else if (y + margin > bar->value() + height)
            bar->setValue(y + margin - height);
    }
    m_highlighted = index;
}

void QuickCommandsPaletteView::updateIndexing()
{
    m_indexing->setVisible(m_sources.files && m_sources.files->isIndexing());
}

void QuickCommandsPaletteView::runSelectedCommand()
{
    const QList<QuickCommand> rows = m_catalogue->filteredCommands();
    if (rows.isEmpty())
        return;
    const int index = m_selectedIndex < 0 ? 0 : std::min<int>(m_selectedIndex, static_cast<int>(rows.size()) - 1);
    runCommand(rows.at(index));
}

void QuickCommandsPaletteView::runCommand(const QuickCommand& command)
{
    // The row may change the stores and so the rows; it runs from its own copy.
    const auto action = command.action;
    const auto onDismiss = m_onDismiss;
    if (action)
        action();
    if (onDismiss)
        onDismiss();
}

void QuickCommandsPaletteView::moveSelectionUp()
{
    const int count = static_cast<int>(m_catalogue->filteredCommands().size());
    m_selectedIndex = count == 0 ? 0 : std::max(0, clampedIndex() - 1);
    updateHighlight(true);
    announceHighlight();
}

void QuickCommandsPaletteView::moveSelectionDown()
{
    const int count = static_cast<int>(m_catalogue->filteredCommands().size());
    m_selectedIndex = std::min(clampedIndex() + 1, count - 1);
    updateHighlight(true);
    announceHighlight();
}

void QuickCommandsPaletteView::announceHighlight()
{
    if (m_shownRows.isEmpty() || !QAccessible::isActive())
        return;
    const int index = clampedIndex();
    const QString id = m_shownRows.at(index).id;
    if (id == m_announcedId && index == m_announcedIndex)
        return;
    m_announcedId = id;
    m_announcedIndex = index;
    // The list's selection says which row is highlighted; the row reached also takes the reader's
    // focus while the keys stay in the search line.
    QAccessibleEvent focus(m_results, QAccessible::Focus);
    focus.setChild(index);
    QAccessible::updateAccessibility(&focus);
}

QString spokenRowKind(const QString& commandId)
{
    static const std::pair<const char*, const char*> kKinds[] = {
        {"calc-", "Calculation"},
        {"conv-", "Conversion"},
        {"fx-", "Currency conversion"},
        {"openfile-", "File"},
        {"openapp-", "Application"},
        {"show-", "Widget"},
        {"hide-", "Widget"},
        {"add-", "Widget"},
        {"remove-", "Widget"},
        {"fg-", "Focus group"},
        {"hint-", "Tip"},
        {"qn-", "Note"},
        {"qf-", "Quick file"},
        {"qa-", "Quick action"},
        {"pomo-", "Focus timer"},
        {"tm-", "Timer"},
        {"music-", "Music"},
        {"cb-", "Clipboard"},
        {"todo-", "To-do"},
        {"habit-", "Habit"},
        {"mood-", "Mood"},
        {"app-", "App launcher"},
        {"git-", "Git"},
    };
    for (const auto& [prefix, kind] : kKinds) {
        if (commandId.startsWith(QLatin1String(prefix)))
            return QString::fromLatin1(kind);
    }
    return QStringLiteral("Command");
}

void QuickCommandsPaletteView::refreshSources()
{
    if (m_sources.currency)
        m_sources.currency->refreshIfNeeded(CurrencyRatesStore::kMaxAgeSeconds);
    if (m_sources.apps)
        m_sources.apps->ensureIndexed(86400);
    if (m_sources.files)
        m_sources.files->ensureIndexed(600);
    updateIndexing();
    prepareFileTypeIcons();
    prepareAppIcons();
}

void QuickCommandsPaletteView::prepareFileTypeIcons()
{
    if (!m_sources.fileIcons || !m_sources.files)
        return;
    // Every side a file row draws its type icon at: the row's own, and the thumbnail's stand-in.
    QList<int> sides{kIconSize};
    sides += fileThumbnailFallbackSides(kIconSize);
    const QStringList extensions = m_sources.files->filesByExtension().keys();
    m_sources.fileIcons->prepare(extensions, sides, devicePixelRatioF());
    // Whether a type has a picture is looked up once per extension; asked here, not by the first key
    // press that lists such a file.
    for (const QString& extension : extensions)
        canShowFileThumbnail(QUrl::fromLocalFile(QStringLiteral("/file.") + extension));
}

void QuickCommandsPaletteView::prepareAppIcons()
{
    if (!m_sources.fileIcons || !m_sources.apps)
        return;
    QStringList names;
    QSet<QString> seen;
    for (const InstalledApp& app : m_sources.apps->apps()) {
        if (!seen.contains(app.iconName)) {
            seen.insert(app.iconName);
            names.append(app.iconName);
        }
    }
    m_sources.fileIcons->prepareNamed(names);
}

void QuickCommandsPaletteView::setOpaqueBackdrop(bool opaque)
{
    if (m_opaque == opaque)
        return;
    m_opaque = opaque;
    setAttribute(Qt::WA_TranslucentBackground, !opaque);
    updateWindowShape();
    update();
}

QRegion QuickCommandsPaletteView::bodyRegion() const
{
    QPainterPath body;
    body.addRoundedRect(QRectF(rect()), kCornerRadius, kCornerRadius);
    return QRegion(body.toFillPolygon().toPolygon());
}

void QuickCommandsPaletteView::updateWindowShape()
{
    QWidget* top = window();
    if (!m_opaque) {
        if (top != this && !top->mask().isEmpty())
            top->clearMask();
        return;
    }
    // The view fills its panel; the panel is cut to the view's rounded body, so the corners show
    // what lies behind instead of black.
    top->setMask(bodyRegion().translated(mapTo(top, QPoint(0, 0))));
}

void QuickCommandsPaletteView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    updateWindowShape();
}

void QuickCommandsPaletteView::moveEvent(QMoveEvent* event)
{
    // The panel's shape follows the body as the opening moves it inside the panel.
    QWidget::moveEvent(event);
    updateWindowShape();
}

void QuickCommandsPaletteView::paintEvent(QPaintEvent*)
{
    // Every key press repaints the background under the rows that changed; the rounded body, its
    // band and its edge are drawn once per size and look and copied from then on.
    const QPalette colours = palette();
    const BackgroundLook look{size(),
                              devicePixelRatioF(),
                              m_opaque,
                              m_field->parentWidget()->height(),
                              colours.color(QPalette::Window).rgba(),
                              colours.color(QPalette::Base).rgba(),
                              colours.color(QPalette::Mid).rgba()};
    if (m_background.isNull() || !(look == m_backgroundLook)) {
        m_background = QPixmap(look.size * look.ratio);
        m_background.setDevicePixelRatio(look.ratio);
        m_background.fill(Qt::transparent);
        QPainter cache(&m_background);
        paintBackground(cache);
        cache.end();
        m_backgroundLook = look;
    }
    QPainter painter(this);
    painter.drawPixmap(0, 0, m_background);
}

void QuickCommandsPaletteView::paintBackground(QPainter& painter) const
{
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath body;
    body.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), kCornerRadius, kCornerRadius);
    QColor fill = palette().color(QPalette::Window);
    fill.setAlphaF(m_opaque ? 1.0 : 0.97);
    if (m_opaque) {
        // The mask's edge is a pixel staircase; a square fill under it leaves no dark fringe.
        painter.fillRect(rect(), fill);
    }
    painter.fillPath(body, fill);
    // The search line sits on a slightly lighter band.
    QColor band = palette().color(QPalette::Base);
    band.setAlphaF(0.35);
    painter.save();
    painter.setClipPath(body);
    painter.fillRect(QRect(0, 0, width(), m_field->parentWidget()->height()), band);
    painter.restore();
    QColor edge = palette().color(QPalette::Mid);
    edge.setAlphaF(0.5);
    painter.setPen(QPen(edge, 1));
    painter.drawPath(body);
}

void QuickCommandsPaletteView::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape) {
        if (m_onDismiss)
            m_onDismiss();
        return;
    }
    QWidget::keyPressEvent(event);
}

} // namespace tessarine::palette

#include "moc_QuickCommandsPaletteView.cpp"
