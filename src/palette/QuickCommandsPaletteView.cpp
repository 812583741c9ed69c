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
#include <QAccessibleWidget>
#include <QFutureWatcher>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <QSet>
#include <QTimer>
#include <QtConcurrent/QtConcurrentRun>

namespace tessarine::palette {

namespace {

constexpr int kIconColumn = 44;
constexpr int kIconSize = 34;
constexpr int kCornerRadius = 22;

constexpr int kRowHeight = 50;
constexpr int kRowMargin = 16;
constexpr int kTitleGap = 14;

// One row: its icon in a 44-point column and its title. A press runs it; the mouse never moves the
// highlight. Rows are kept from one key press to the next and given the new command, so typing
// builds no widgets; the title and an application's or file's icon are painted only when the row is
// on screen.
class PaletteRowWidget : public QWidget {
public:
    PaletteRowWidget(std::function<void(int)> onClick, QWidget* parent) : QWidget(parent), m_onClick(std::move(onClick))
    {
        setFixedHeight(kRowHeight);
        setAttribute(Qt::WA_OpaquePaintEvent, false);
        // An application's icon named by a picture file arrives from a worker.
        strip::repaintWhenPicturesArrive(this);
        m_titleFont = font();
        m_titleFont.setPixelSize(15);
    }

    void setCommand(int index, const QuickCommand& command, const QColor& symbolColor)
    {
        m_index = index;
        setObjectName(QStringLiteral("paletteRow-") + command.id);
        m_kind = spokenRowKind(command.id);
        if (m_title != command.title) {
            m_title = command.title;
            m_elided.clear();
            // Rows are given new commands as the user types: a screen reader hears the new title.
            QAccessibleEvent renamed(this, QAccessible::NameChanged);
            QAccessible::updateAccessibility(&renamed);
        }
        m_image = command.iconImage;
        const QRect iconFrame(kRowMargin, (kRowHeight - kIconSize) / 2, kIconColumn, kIconSize);
        const bool thumbnail = !command.previewFileURL.isEmpty() && canShowFileThumbnail(command.previewFileURL);
        if (!thumbnail || m_thumbnailUrl != command.previewFileURL) {
            delete m_thumbnail;
            m_thumbnail = nullptr;
            m_thumbnailUrl = thumbnail ? command.previewFileURL : QUrl();
        }
        const bool symbol = !thumbnail && m_image.isNull();
        if (symbol) {
            if (!m_symbol) {
                m_symbol = new settings::WidgetIconView(command.icon, kIconSize * 0.6, symbolColor, this);
                m_symbol->setFixedSize(kIconColumn, kIconSize);
                m_symbol->move(iconFrame.topLeft());
            }
            m_symbol->setIcon(command.icon);
            m_symbol->setForegroundStyle(symbolColor);
            m_symbol->show();
        } else if (m_symbol) {
            m_symbol->hide();
        }
        m_paintsImage = !m_thumbnail && !m_image.isNull();
        update();
    }

    // A file's picture is loaded only for a row on screen: a key press that lists twenty files starts
    // no twenty loads. The row shows the file's type icon meanwhile, and keeps it when the file has no
    // picture: a view of the picture is made only once there is one to show.
    void showThumbnail()
    {
        if (m_thumbnail || m_thumbnailUrl.isEmpty() || m_loadingUrl == m_thumbnailUrl)
            return;
        m_loadingUrl = m_thumbnailUrl;
        const QUrl url = m_thumbnailUrl;
        auto* watcher = new QFutureWatcher<std::optional<QImage>>(this);
        QObject::connect(watcher, &QFutureWatcher<std::optional<QImage>>::finished, this, [this, watcher, url] {
            watcher->deleteLater();
            if (m_loadingUrl == url)
                m_loadingUrl.clear();
            const std::optional<QImage> picture = watcher->result();
            // The row may show another file by now.
            if (picture && !m_thumbnail && m_thumbnailUrl == url)
                showPicture(*picture);
        });
        watcher->setFuture(QtConcurrent::run(
            &platform::workerPool(), [path = url.toLocalFile(), pixels = thumbnailLoadPixels(devicePixelRatioF())] {
                return loadPreviewImage(path, pixels);
            }));
    }

    QString title() const { return m_title; }
    QString kind() const { return m_kind; }
    bool isHighlighted() const { return m_highlighted; }
    void press()
    {
        if (m_onClick)
            m_onClick(m_index);
    }

private:
    void showPicture(const QImage& picture)
    {
        const QRect iconFrame(kRowMargin, (kRowHeight - kIconSize) / 2, kIconColumn, kIconSize);
        auto* holder = new QWidget(this);
        holder->setGeometry(iconFrame);
        auto* view =
            new FileThumbnailView(m_thumbnailUrl, m_image, kIconSize, thumbnailStyle(m_thumbnailUrl), holder, picture);
        view->move((kIconColumn - view->width()) / 2, 0);
        m_thumbnail = holder;
        m_thumbnail->show();
        m_paintsImage = false;
        update();
    }

public:
    void setHighlighted(bool highlighted)
    {
        if (m_highlighted == highlighted)
            return;
        m_highlighted = highlighted;
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        if (m_highlighted) {
            QColor accent = palette().color(QPalette::Highlight);
            accent.setAlphaF(0.2);
            painter.fillRect(rect(), accent);
        }
        if (m_paintsImage) {
            const QRect frame(kRowMargin + (kIconColumn - kIconSize) / 2, (kRowHeight - kIconSize) / 2, kIconSize,
                              kIconSize);
            m_image.paint(&painter, frame);
        }
        const int left = kRowMargin + kIconColumn + kTitleGap;
        const int available = std::max(0, width() - left - kRowMargin);
        if (m_elided.isEmpty() || m_elidedWidth != available) {
            m_elided = QFontMetrics(m_titleFont).elidedText(m_title, Qt::ElideRight, available);
            m_elidedWidth = available;
        }
        painter.setFont(m_titleFont);
        painter.setPen(palette().color(QPalette::WindowText));
        painter.drawText(QRect(left, 0, available, height()), Qt::AlignLeft | Qt::AlignVCenter, m_elided);
    }

    void mousePressEvent(QMouseEvent* event) override
    {
        if (event->button() == Qt::LeftButton && m_onClick)
            m_onClick(m_index);
    }

private:
    std::function<void(int)> m_onClick;
    int m_index = -1;
    QString m_title;
    QString m_kind;
    QString m_elided;
    int m_elidedWidth = -1;
    QFont m_titleFont;
    QIcon m_image;
    bool m_paintsImage = false;
    QUrl m_thumbnailUrl;
    // The file whose picture is being loaded, if any.
    QUrl m_loadingUrl;
    QWidget* m_thumbnail = nullptr;
    settings::WidgetIconView* m_symbol = nullptr;
    bool m_highlighted = false;
};

// The rows under the search line.
class PaletteResults : public QWidget {
public:
    using QWidget::QWidget;
};

QuickCommandsPaletteView* paletteOf(const QWidget* widget)
{
    for (QWidget* up = widget->parentWidget(); up; up = up->parentWidget()) {
        if (auto* view = qobject_cast<QuickCommandsPaletteView*>(up))
            return view;
    }
    return nullptr;
}

// The results as a screen reader meets them: a list of the rows shown (the rows kept hidden for
// longer lists are not in it).
class PaletteResultsAccessible : public QAccessibleWidget {
public:
    explicit PaletteResultsAccessible(QWidget* list) : QAccessibleWidget(list, QAccessible::List) {}

    QString text(QAccessible::Text kind) const override
    {
        return kind == QAccessible::Name ? QStringLiteral("Results") : QAccessibleWidget::text(kind);
    }
    int childCount() const override { return int(rows().size()); }
    QAccessibleInterface* child(int index) const override
    {
        const QList<QWidget*> shown = rows();
        return index >= 0 && index < shown.size() ? QAccessible::queryAccessibleInterface(shown[index]) : nullptr;
    }
    int indexOfChild(const QAccessibleInterface* child) const override
    {
        return child ? int(rows().indexOf(qobject_cast<QWidget*>(child->object()))) : -1;
    }
    QAccessibleInterface* childAt(int x, int y) const override
    {
        for (QWidget* row : rows()) {
            if (QRect(row->mapToGlobal(QPoint(0, 0)), row->size()).contains(x, y))
                return QAccessible::queryAccessibleInterface(row);
        }
        return nullptr;
    }

private:
    QList<QWidget*> rows() const
    {
        const QuickCommandsPaletteView* view = paletteOf(widget());
        return view ? view->rowWidgets() : QList<QWidget*>();
    }
};

// A row: its title as its name, its kind as its description; the highlighted row is the selected
// one and, while the palette has the keys, the focused one, as the search line keeps them.
class PaletteRowAccessible : public QAccessibleWidget {
public:
    explicit PaletteRowAccessible(PaletteRowWidget* row) : QAccessibleWidget(row, QAccessible::ListItem) {}

    QString text(QAccessible::Text kind) const override
    {
        if (kind == QAccessible::Name)
            return row()->title();
        if (kind == QAccessible::Description)
            return row()->kind();
        return QAccessibleWidget::text(kind);
    }
    QAccessible::State state() const override
    {
        QAccessible::State state = QAccessibleWidget::state();
        state.selectable = true;
        state.focusable = true;
        state.selected = row()->isHighlighted();
        state.focused = row()->isHighlighted() && row()->window()->isActiveWindow();
        return state;
    }
    QStringList actionNames() const override { return {pressAction()}; }
    void doAction(const QString& action) override
    {
        if (action != pressAction())
            return;
        // After the screen reader's call returns: running the row closes the palette.
        const QPointer<QWidget> guard(widget());
        QMetaObject::invokeMethod(
            widget(),
            [guard] {
                if (guard)
                    static_cast<PaletteRowWidget*>(guard.data())->press();
            },
            Qt::QueuedConnection);
    }
    QStringList keyBindingsForAction(const QString&) const override { return {}; }

private:
    PaletteRowWidget* row() const { return static_cast<PaletteRowWidget*>(widget()); }
};

QAccessibleInterface* paletteAccessibleFactory(const QString& className, QObject* object)
{
    // Neither class declares a meta-object of its own: both are asked for as plain widgets.
    if (className != QLatin1String("QWidget"))
        return nullptr;
    if (auto* row = dynamic_cast<PaletteRowWidget*>(object))
        return new PaletteRowAccessible(row);
    if (auto* list = dynamic_cast<PaletteResults*>(object))
        return new PaletteResultsAccessible(list);
    return nullptr;
}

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

    m_scroll = new QScrollArea(this);
    // The search line keeps the keys; the rows scroll with the highlight.
    m_scroll->setFocusPolicy(Qt::NoFocus);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setWidgetResizable(true);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->setAutoFillBackground(false);
    m_scroll->viewport()->setAutoFillBackground(false);
    static const bool accessible = [] {
        QAccessible::installFactory(paletteAccessibleFactory);
        return true;
    }();
    Q_UNUSED(accessible);
    m_list = new PaletteResults(m_scroll);
    m_list->setObjectName(QStringLiteral("paletteResults"));
    m_listLayout = new QVBoxLayout(m_list);
    m_listLayout->setContentsMargins(0, 0, 0, 0);
    m_listLayout->setSpacing(0);
    m_listLayout->addStretch(1);
    m_scroll->setWidget(m_list);
    // setWidget turns the list's own fill on, which would square the body's lower corners.
    m_list->setAutoFillBackground(false);
    // A query that matches nothing says so where the rows would be.
    m_noResults = new QLabel(QStringLiteral("No results"), this);
    m_noResults->setObjectName(QStringLiteral("paletteNoResults"));
    m_noResults->setTextFormat(Qt::PlainText);
    m_noResults->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    m_noResults->setContentsMargins(16, 24, 16, 0);
    m_noResults->setForegroundRole(QPalette::PlaceholderText);
    m_noResults->hide();
    layout->addWidget(m_noResults);
    layout->addWidget(m_scroll, 1);
    connect(m_scroll->verticalScrollBar(), &QScrollBar::valueChanged, this,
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
    const QPointer<QuickCommandsPaletteView> self(this);
    // Rows are kept from one key press to the next and given the new commands: a shorter list hides
    // the rows it does not need, and a longer one shows them again, so typing makes and destroys no
    // widgets once the longest list has been shown.
    while (m_rowWidgets.size() < count) {
        auto* row = new PaletteRowWidget(
            [self](int index) {
                if (self && index >= 0 && index < self->m_shownRows.size())
                    self->runCommand(self->m_shownRows.at(index));
            },
            m_list);
        m_listLayout->insertWidget(static_cast<int>(m_rowWidgets.size()), row);
        m_rowWidgets.append(row);
    }
    m_shownRowCount = count;
    const QColor symbolColor = palette().color(QPalette::PlaceholderText);
    for (int i = 0; i < count; ++i) {
        auto* row = static_cast<PaletteRowWidget*>(m_rowWidgets[i]);
        row->setCommand(i, m_shownRows.at(i), symbolColor);
        row->setHighlighted(false);
        row->show();
    }
    for (qsizetype i = count; i < m_rowWidgets.size(); ++i) {
        auto* row = static_cast<PaletteRowWidget*>(m_rowWidgets[i]);
        if (row->isHidden())
            break; // the rows after a hidden one are hidden too
        row->setHighlighted(false);
        row->hide();
    }
    m_noResults->setVisible(count == 0 && !m_catalogue->query().trimmed().isEmpty());
    m_highlighted = -1;
    updateHighlight(true);
    // Once this key press's rows are on screen: a zero timer fires when the event loop has nothing
    // else to do, after the frame (a queued call would run before it and hold it up).
    m_thumbnailTimer.start();
}

void QuickCommandsPaletteView::showVisibleThumbnails()
{
    // Rows have one height, so which are on screen follows from the scroll position alone.
    const int top = m_scroll->verticalScrollBar()->value();
    const int bottom = top + m_scroll->viewport()->height();
    for (qsizetype i = 0; i < m_shownRowCount; ++i) {
        const int rowTop = int(i) * kRowHeight;
        if (rowTop < bottom && rowTop + kRowHeight > top)
            static_cast<PaletteRowWidget*>(m_rowWidgets[i])->showThumbnail();
    }
}

void QuickCommandsPaletteView::updateHighlight(bool scroll)
{
    const int index = clampedIndex();
    for (qsizetype i = 0; i < m_shownRowCount; ++i)
        static_cast<PaletteRowWidget*>(m_rowWidgets[i])->setHighlighted(i == index);
    if (scroll && index != m_highlighted && index < m_shownRowCount) {
        // Rows have one height, so the row's place is known; the list only has to have its height.
        if (index > 0)
            m_list->adjustSize();
        m_scroll->ensureVisible(0, index * kRowHeight + kRowHeight / 2, 0, m_scroll->viewport()->height() / 2);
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
    // The row left is no longer the selected one, the row reached is, and it takes the reader's focus
    // while the keys stay in the search line.
    if (m_announcedIndex >= 0 && m_announcedIndex < m_shownRowCount && m_announcedIndex != index) {
        QAccessibleEvent left(m_rowWidgets[m_announcedIndex], QAccessible::SelectionRemove);
        QAccessible::updateAccessibility(&left);
    }
    m_announcedId = id;
    m_announcedIndex = index;
    QAccessibleEvent reached(m_rowWidgets[index], QAccessible::SelectionAdd);
    QAccessible::updateAccessibility(&reached);
    QAccessibleEvent focus(m_rowWidgets[index], QAccessible::Focus);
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
    m_sources.fileIcons->prepareNamed(names, {kIconSize}, devicePixelRatioF());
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
