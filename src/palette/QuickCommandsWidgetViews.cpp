/*
 * Builds the commands widget's two faces, a clickable strip symbol and a static help page, and
 * registers both under one widget id. The strip item takes its size from the settings store's
 * scale and follows the store's change signal, while its click goes to a callback handed in at
 * construction. Registration supplies that callback, which reaches the shared palette controller,
 * so the view itself knows nothing of the palette. The help page serves both as the widget's view
 * and as its settings page, a new instance for each request.
 */
#include "palette/QuickCommandsWidgetViews.h"

#include "palette/QuickCommandPaletteController.h"

#include "settings/FormControls.h"
#include "settings/WidgetIconView.h"
#include "settings/WidgetRegistrar.h"
#include "settings/WidgetSettingsStore.h"
#include "strip/SymbolView.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QVBoxLayout>

namespace tessarine::palette {

namespace {

// Lays out one icon and its text. The icon box is fixed at 20 by 18 around a size 14 symbol, so
// the texts of stacked rows start at the same x whatever the symbol's own width.
QWidget* helpRow(const QString& title, const QString& symbol, QWidget* parent)
{
    auto* row = new QWidget(parent);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 2, 0, 2);
    layout->setSpacing(8);
    auto* icon = new strip::SymbolView(symbol, 14, row);
    icon->setFixedSize(20, 18);
    layout->addWidget(icon);
    auto* label = new QLabel(title, row);
    // Shows the title literally; a label left to itself would guess whether the text is rich text.
    label->setTextFormat(Qt::PlainText);
    layout->addWidget(label, 1);
    return row;
}

// The texts are read as UTF-8 because they hold characters such as the long dash and the ellipsis;
// symbol names are plain ASCII, for which Latin-1 is enough.
QGroupBox* helpSection(const QString& title, const QList<std::pair<const char*, const char*>>& rows, QWidget* parent)
{
    QGroupBox* section = settings::makeSection(title, parent);
    for (const auto& [text, symbol] : rows)
        settings::addRow(section, helpRow(QString::fromUtf8(text), QString::fromLatin1(symbol), section));
    return section;
}

} // namespace

// The store is kept by reference and must outlive the view. The preview flag and the store are set
// in the initializer list because symbolPointSize() already reads them while the symbol is being
// made.
QuickCommandsMenuBarView::QuickCommandsMenuBarView(settings::WidgetSettingsStore& store, bool configureMenuBarPreview,
                                                   std::function<void()> toggle, QWidget* parent)
    : QWidget(parent), m_store(store), m_preview(configureMenuBarPreview), m_toggle(std::move(toggle))
{
    setObjectName(QStringLiteral("quickCommandsMenuBarView"));
    setAttribute(Qt::WA_TranslucentBackground);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_symbol = new strip::SymbolView(QStringLiteral("terminal.fill"), symbolPointSize(), this);
    layout->addWidget(m_symbol, 0, Qt::AlignCenter);
    // With this view as the receiver, Qt drops the connection when the view is destroyed, so a
    // later scale change cannot reach a dead view.
    connect(&m_store, &settings::WidgetSettingsStore::tessarineMenuBarScaleChanged, this,
            &QuickCommandsMenuBarView::applyScale);
    applyScale();
}

// A preview stays at 17 whatever the scale; in the strip a scale of 1.5 gives 25.5.
double QuickCommandsMenuBarView::symbolPointSize() const
{
    return m_preview ? kSymbolPointSize : kSymbolPointSize * m_store.tessarineMenuBarScale();
}

void QuickCommandsMenuBarView::applyScale()
{
    m_symbol->setPixelSize(symbolPointSize());
    // sizeHint() depends on the same size, so the surrounding layout has to be told to ask for it
    // again.
    updateGeometry();
}

QSize QuickCommandsMenuBarView::sizeHint() const
{
    // Leaves a margin of a fifth around the symbol: 17 gives 20.4, rounded to a side of 20, and
    // 25.5 gives 30.6, rounded to 31.
    const int side = qRound(symbolPointSize() * 1.2);
    return {side, side};
}

void QuickCommandsMenuBarView::mousePressEvent(QMouseEvent* event)
{
    // Other buttons, and any press in the preview, go to the base class, which ignores the press
    // so that the parent widget can have it. A left press in the strip ends here, even when no
    // callback was given.
    if (event->button() != Qt::LeftButton || m_preview) {
        QWidget::mousePressEvent(event);
        return;
    }
    if (m_toggle)
        m_toggle();
}

// The rows are text only: nothing here is connected to a command, so a change to what the palette
// offers has to be repeated in these lists by hand.
QuickCommandsWidgetView::QuickCommandsWidgetView(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("quickCommandsWidgetView"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(12);
    auto* intro = settings::makeSecondaryText(
        QStringLiteral("Press ⌃ Space (Control+Space) from anywhere to open the command palette. Type to search, "
                       "press Enter to run. You can also click the terminal icon in the strip."),
        this);
    intro->setWordWrap(true);
    layout->addWidget(intro);
    layout->addWidget(helpSection(QStringLiteral("General"),
                                  {{"Open Settings", "gearshape"},
                                   {"Switch to [Focus Group]", "rectangle.3.group"},
                                   {"Show [Widget]", "eye"},
                                   {"Hide [Widget]", "eye.slash"},
                                   {"Add [Widget]", "plus.circle"},
                                   {"Remove [Widget]", "minus.circle"},
                                   {"Toggle Dark Mode", "moon.fill"},
                                   {"Toggle Prevent Sleep", "cup.and.saucer.fill"},
                                   {"Toggle Microphone", "mic.fill"},
                                   {"Quit Tessarine", "power"}},
                                  this));
    layout->addWidget(helpSection(QStringLiteral("Widgets"),
                                  {{"Pomodoro — start, pause, reset, work, break", "timer"},
                                   {"Timer — start, pause, reset, set 5m/10m…", "timer"},
                                   {"Music / Spotify — play/pause, next, previous", "music.note"},
                                   {"Notes — add note or copy notes", "square.and.pencil"},
                                   {"Files — open folders or recent files", "folder.fill"},
                                   {"Actions — trigger shortcuts for front app", "bolt.fill"},
                                   {"Controls — quick settings toggles", "slider.horizontal.3"},
                                   {"Commands — this palette", "terminal.fill"},
                                   {"Clipboard — copy from history", "doc.on.clipboard"},
                                   {"Todos — add or toggle tasks", "checklist"},
                                   {"App Launcher — launch apps", "square.grid.2x2.fill"},
                                   {"Git — stage, push, pull, open", "arrow.triangle.branch"},
                                   {"Weather, Stocks, etc. — Add/Remove/Show/Hide", "rectangle.3.group"}},
                                  this));
    // Takes up the spare height, keeping the sections packed at the top.
    layout->addStretch(1);
}

void registerQuickCommandsWidgets(settings::WidgetRegistrar& registrar)
{
    // The controller is looked up at the click, not while registering.
    const auto toggle = [] { QuickCommandPaletteController::shared().toggle(); };
    settings::WidgetViewMakers makers;
    makers.makeView = [](QWidget* parent) -> QWidget* { return new QuickCommandsWidgetView(parent); };
    // The callback is copied into the maker and again into the view, so neither depends on this
    // function's locals after it returns.
    makers.makeMenuBarView = [toggle](const settings::StripViewContext& context, QWidget* parent) -> QWidget* {
        return new QuickCommandsMenuBarView(settings::WidgetSettingsStore::shared(), context.configureMenuBarPreview,
                                            toggle, parent);
    };
    registrar.addViews(QStringLiteral("quickcommands"), std::move(makers));
    registrar.addSettingsPage(
        QStringLiteral("quickcommands"),
        [](settings::WidgetPageServices, QWidget* parent) -> QWidget* { return new QuickCommandsWidgetView(parent); });
}

std::vector<settings::WidgetCatalogueRow> quickCommandsCatalogueRows()
{
    // The ":/" prefix reads from Qt's embedded resources, not from the disk.
    return settings::catalogueRowsFromFile(QStringLiteral(":/tessarine/palette/catalogue.json"));
}

} // namespace tessarine::palette

#include "moc_QuickCommandsWidgetViews.cpp"
