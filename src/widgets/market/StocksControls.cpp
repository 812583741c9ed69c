/*
 * Builds the form for the stock preferences and presets, and keeps it in step with the stored
 * defaults and the quote provider. The constructor creates and connects the controls, then runs
 * each refresh method once to fill in the current state. After that, provider signals and changed
 * default keys lead back to the same refresh methods, which read the state afresh instead of
 * keeping a copy. Choices in the form go the other way, into the defaults or to the provider.
 */
#include "widgets/market/StocksControls.h"

#include "platform/defaults/UserDefaults.h"
#include "settings/FormControls.h"
#include "widgets/market/LoadingIndicator.h"
#include "widgets/market/MarketFormat.h"
#include "widgets/market/MarketStyle.h"
#include "widgets/market/PreferenceControls.h"
#include "widgets/market/StocksProvider.h"
#include "widgets/market/StyledTextView.h"
#include "widgets/market/SymbolView.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

namespace tessarine::widgets::market {

namespace {

const QList<std::pair<QString, qint64>>& frequencyOptions()
{
    // Each entry pairs the text shown with its length in seconds. The list is built on the first
    // call and then kept, so the returned reference stays valid.
    static const QList<std::pair<QString, qint64>> options = {
        {QStringLiteral("5 seconds"), 5},    {QStringLiteral("15 seconds"), 15},  {QStringLiteral("30 seconds"), 30},
        {QStringLiteral("1 minute"), 60},    {QStringLiteral("5 minutes"), 300},  {QStringLiteral("10 minutes"), 600},
        {QStringLiteral("15 minutes"), 900}, {QStringLiteral("30 minutes"), 1800}};
    return options;
}

struct VariantTexts {
    QString collapsedNote;
    QString primaryOne;
    QString primaryMany;
    QString closingNote;
};

// Only the two notes differ between the variants; the primary ticker labels are the same in both.
// primaryOne is for fewer than two quotes, primaryMany for two or more.
VariantTexts textsFor(StocksControls::Variant variant)
{
    if (variant == StocksControls::Variant::settingsPage)
        return {
            QStringLiteral(
                "Only the chart icon appears in the strip; click it for a price list (same as the menu when expanded)."),
            QStringLiteral("Strip shows"), QStringLiteral("First in strip"),
            QStringLiteral(
                "The strip uses these. The price list (chart icon or menu) always shows arrow, decimals, and % change.")};
    return {
        QStringLiteral("Only the chart icon appears in the strip; click it for a price list."),
        QStringLiteral("Strip shows"), QStringLiteral("First in strip"),
        QStringLiteral(
            "Strip display uses these; summary cards and preset rows follow them too. The strip's price list always shows full detail.")};
}

// Gives the ticker that can take over as primary. An empty selection yields the default ticker, so
// callers need no empty case of their own.
QString firstSelectedOrDefault(const platform::UserDefaults& defaults)
{
    const QStringList selected = loadSelectedTickers(defaults);
    return selected.isEmpty() ? stocks::kDefaultTicker : selected.first();
}

// A quote marked missing counts as not found, so callers never show a price from it. The result
// points into the caller's list and holds only while that list is unchanged; null means no usable
// quote.
const StockData* quoteFor(const QList<StockData>& stocks, const QString& ticker)
{
    for (const StockData& quote : stocks) {
        if (quote.ticker == ticker && !quote.missing)
            return &quote;
    }
    return nullptr;
}

// One preset: selection mark, ticker over name, and the price and change (or a spinner) at the end.
// A plain button without a bevel (and without a style sheet, which would cut it off from the page's
// light or dark palette).
class PresetRow : public QAbstractButton {
public:
    PresetRow(const PresetItem& preset, QWidget* parent) : QAbstractButton(parent), m_preset(preset)
    {
        setObjectName(QStringLiteral("preset:") + preset.ticker);
        setCursor(Qt::PointingHandCursor);
        auto* layout = new QHBoxLayout(this);
        layout->setContentsMargins(0, 4, 0, 4);
        m_mark = new SymbolView(QStringLiteral("circle"), 16, Tone::secondary, this);
        layout->addWidget(m_mark);
        auto* names = new QWidget(this);
        // Lets clicks on the text through to the button underneath; otherwise the labels'
        // container would be the mouse target instead of the row. The trailing area below does the
        // same.
        names->setAttribute(Qt::WA_TransparentForMouseEvents);
        auto* namesLayout = new QVBoxLayout(names);
        namesLayout->setContentsMargins(0, 0, 0, 0);
        namesLayout->setSpacing(2);
        namesLayout->addWidget(
            styledLabel(preset.ticker, textStyleFont(TextStyle::subheadline, QFont::Medium), Tone::label, names));
        namesLayout->addWidget(styledLabel(preset.name, textStyleFont(TextStyle::caption), Tone::secondary, names));
        layout->addWidget(names);
        layout->addStretch(1);
        m_trailing = new QWidget(this);
        m_trailing->setAttribute(Qt::WA_TransparentForMouseEvents);
        m_trailingLayout = new QVBoxLayout(m_trailing);
        m_trailingLayout->setContentsMargins(0, 0, 0, 0);
        m_trailingLayout->setSpacing(2);
        layout->addWidget(m_trailing);
        // Measured while the trailing area is still empty, so the minimum comes from the mark and
        // the two name lines and is the same whether or not a price has arrived.
        setMinimumHeight(layout->sizeHint().height());
    }

    // Selected or not; the quote of the same ticker; whether a fetch runs.
    void setState(bool selected, const StockData* quote, bool loading)
    {
        m_mark->setSymbol(selected ? QStringLiteral("checkmark.circle.fill") : QStringLiteral("circle"));
        m_mark->setTone(selected ? Tone::accent : Tone::secondary);
        // A layout item does not own its widget, so both are deleted. Doing this first keeps
        // repeated calls from stacking labels or spinners on top of one another.
        while (QLayoutItem* item = m_trailingLayout->takeAt(0)) {
            delete item->widget();
            delete item;
        }
        // Mirrors in text what the trailing area shows. It stays empty when the row has no quote
        // and is not both selected and loading.
        m_trailingState.clear();
        // A quote wins over the loading state, so a row that has a price keeps it during a
        // refresh. The spinner appears only for a selected ticker with nothing to show yet.
        if (quote) {
            const QString price = formatPrice(false, quote->price);
            const QString change = formatChangePercent(quote->changePercentage);
            auto* priceLabel = styledLabel(price, textStyleFont(TextStyle::subheadline), Tone::label, m_trailing);
            m_trailingLayout->addWidget(priceLabel, 0, Qt::AlignRight);
            // Green from 0 on, red below: the rows do not share the strip's flat band.
            m_trailingLayout->addWidget(styledLabel(change, textStyleFont(TextStyle::caption),
                                                    quote->changePercentage >= 0 ? Tone::green : Tone::red, m_trailing),
                                        0, Qt::AlignRight);
            m_trailingState = price + u'|' + change;
        } else if (selected && loading) {
            m_trailingLayout->addWidget(new LoadingIndicator(16, m_trailing), 0, Qt::AlignRight);
            m_trailingState = QStringLiteral("loading");
        }
    }

    QString trailingState() const { return m_trailingState; }

protected:
    // Draws only the hover or press shade; the child widgets draw the content. The shade is the
    // palette's text colour at 6 percent, or 12 while pressed, so it darkens a light page and
    // lightens a dark one.
    void paintEvent(QPaintEvent*) override
    {
        if (!underMouse() && !isDown())
            return;
        QPainter painter(this);
        QColor shade = palette().color(QPalette::WindowText);
        shade.setAlphaF(isDown() ? 0.12f : 0.06f);
        painter.fillRect(rect(), shade);
    }
    // The shade depends on underMouse, so entering and leaving each ask for a repaint; without it
    // the old shade could stay on screen.
    void enterEvent(QEnterEvent* event) override
    {
        QAbstractButton::enterEvent(event);
        update();
    }
    void leaveEvent(QEvent* event) override
    {
        QAbstractButton::leaveEvent(event);
        update();
    }

private:
    PresetItem m_preset;
    SymbolView* m_mark;
    QWidget* m_trailing;
    QVBoxLayout* m_trailingLayout;
    QString m_trailingState;
};

} // namespace

StocksControls::StocksControls(StocksViewServices services, Variant variant, QWidget* parent)
    : QWidget(parent), m_services(services), m_variant(variant)
{
    setObjectName(QStringLiteral("stocksControls"));
    // The frequency picker's callback captures this by reference, which binds to the defaults
    // object itself and not to the local name. The object therefore has to outlive the picker.
    platform::UserDefaults& defaults = m_services.defaults;
    const VariantTexts texts = textsFor(variant);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(12);

    // Data: the page shows it as its own section; the main view puts it first in "Stocks".
    m_frequencySection = settings::makeSection(
        variant == Variant::settingsPage ? QStringLiteral("Data") : QStringLiteral("Stocks"), this);
    m_frequency = makePreferenceIntegerPicker(
        QStringLiteral("Update frequency"), frequencyOptions(), defaults, stocks::kUpdateIntervalKey,
        [&defaults] { return effectiveUpdateIntervalSeconds(defaults.object(stocks::kUpdateIntervalKey)); },
        m_frequencySection);
    settings::addRow(m_frequencySection, m_frequency->parentWidget());
    layout->addWidget(m_frequencySection);

    // In the main view both pointers name the same section, so the display rows continue below the
    // frequency row. Code that adds sections to the layout has to allow for that.
    m_displaySection =
        variant == Variant::settingsPage ? settings::makeSection(QStringLiteral("Display"), this) : m_frequencySection;
    QCheckBox* collapse = makePreferenceToggle(QStringLiteral("Collapse"), defaults, stocks::kStripCollapsedKey,
                                               stocks::kDefaultStripCollapsed, m_displaySection);
    settings::addRow(m_displaySection, collapse);
    m_collapsedNote = settings::makeCaption(texts.collapsedNote, m_displaySection);
    m_collapsedNote->setObjectName(QStringLiteral("collapsedNote"));
    settings::addRow(m_displaySection, m_collapsedNote);
    // The note's visibility is set in three ways: here for the initial state, by the toggle for a
    // click, and by the defaults signal for a change made elsewhere.
    m_collapsedNote->setVisible(collapse->isChecked());
    connect(collapse, &QCheckBox::toggled, m_collapsedNote, &QWidget::setVisible);
    connect(&defaults, &platform::UserDefaults::valueChanged, m_collapsedNote, [this](const QString& key) {
        if (key == stocks::kStripCollapsedKey)
            m_collapsedNote->setVisible(loadDisplayFlag(m_services.defaults, key, stocks::kDefaultStripCollapsed));
    });

    m_primaryRow = new QWidget(m_displaySection);
    auto* primaryLayout = new QHBoxLayout(m_primaryRow);
    primaryLayout->setContentsMargins(0, 2, 0, 2);
    m_primaryLabel = new QLabel(m_primaryRow);
    m_primaryLabel->setTextFormat(Qt::PlainText);
    primaryLayout->addWidget(m_primaryLabel);
    primaryLayout->addStretch(1);
    m_primary = new QComboBox(m_primaryRow);
    m_primary->setObjectName(stocks::kPrimaryTickerKey);
    m_primary->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    primaryLayout->addWidget(m_primary);
    settings::addRow(m_displaySection, m_primaryRow);
    // The activated signal comes only from a user's choice, not from a change made in code, so
    // refilling the picker never writes a preference. The ticker is read from the item data
    // because the visible text also holds the name.
    connect(m_primary, &QComboBox::activated, this, [this](int index) {
        if (index >= 0)
            m_services.defaults.setString(stocks::kPrimaryTickerKey, m_primary->itemData(index).toString());
    });

    // The box says "show" while the stored flag says "hide", hence the inversion: a ticked box
    // stands for a hide flag of false.
    settings::addRow(m_displaySection,
                     makePreferenceToggle(QStringLiteral("Show decimals"), defaults, stocks::kHideDecimalsKey,
                                          stocks::kDefaultHideDecimals, m_displaySection, /*inverted=*/true));
    settings::addRow(m_displaySection,
                     makePreferenceToggle(QStringLiteral("Hide % change"), defaults, stocks::kHideChangeKey,
                                          stocks::kDefaultHideChange, m_displaySection));
    QCheckBox* arrows = makePreferenceToggle(QStringLiteral("Show trend arrows"), defaults, stocks::kShowTrendArrowsKey,
                                             stocks::kDefaultShowTrendArrows, m_displaySection);
    settings::addRow(m_displaySection, arrows);
    QCheckBox* colored =
        makePreferenceToggle(QStringLiteral("Coloured trend arrows"), defaults, stocks::kTrendArrowsColoredKey,
                             stocks::kDefaultTrendArrowsColored, m_displaySection);
    settings::addRow(m_displaySection, colored);
    // Colour means nothing without arrows. The first line sets the state at opening and the
    // connection follows later toggles; the stored colour choice is not touched.
    colored->setEnabled(arrows->isChecked());
    connect(arrows, &QCheckBox::toggled, colored, &QWidget::setEnabled);
    settings::addRow(m_displaySection, settings::makeCaption(texts.closingNote, m_displaySection));
    // Skipped when the display section is the frequency section, which is already in the layout.
    if (m_displaySection != m_frequencySection)
        layout->addWidget(m_displaySection);

    // The order here is the order of the sections on the page. The table holds pointers, so the
    // preset lists are not copied.
    const std::pair<QString, const QList<PresetItem>*> tables[] = {
        {QStringLiteral("Stocks"), &stockPresets()},
        {QStringLiteral("ETFs"), &etfPresets()},
        {QStringLiteral("Crypto"), &cryptoPresets()},
        {QStringLiteral("Commodities"), &commodityPresets()},
    };
    for (const auto& [title, presets] : tables) {
        QGroupBox* section = settings::makeSection(title, this);
        section->setObjectName(QStringLiteral("presets:") + title);
        for (const PresetItem& preset : *presets) {
            auto* row = new PresetRow(preset, section);
            // The ticker is captured by value, since the callback runs long after this loop has
            // ended.
            connect(row, &QAbstractButton::clicked, this, [this, ticker = preset.ticker] { togglePreset(ticker); });
            // Refreshes reach the rows through this hash, so a ticker may appear in only one of
            // the preset lists; a second entry would replace the first row here and leave it
            // without updates.
            m_presetRows.insert(preset.ticker, row);
            settings::addRow(section, row);
        }
        layout->addWidget(section);
    }

    m_attribution = settings::makeCaption(attributionText(), this);
    m_attribution->setObjectName(QStringLiteral("attribution"));
    m_error = new QLabel(this);
    m_error->setTextFormat(Qt::PlainText);
    m_error->setObjectName(QStringLiteral("error"));
    m_error->setWordWrap(true);
    m_error->setFont(textStyleFont(variant == Variant::settingsPage ? TextStyle::caption : TextStyle::subheadline));
    // Only the settings page places the attribution and the error text itself. In the main view
    // they stay children of this widget outside its layout, and attribution() and errorLabel()
    // hand them out.
    if (variant == Variant::settingsPage) {
        QGroupBox* closing = settings::makeSection(QString(), this);
        settings::addRow(closing, m_attribution);
        settings::addRow(closing, m_error);
        layout->addWidget(closing);
    }

    // New quotes affect both the picker and the rows, so they go through onStocksChanged. The
    // loading state matters only to the rows, which may need a spinner.
    connect(&m_services.provider, &StocksProvider::stocksChanged, this, &StocksControls::onStocksChanged);
    connect(&m_services.provider, &StocksProvider::isLoadingChanged, this, &StocksControls::refreshPresetRows);
    connect(&m_services.provider, &StocksProvider::errorChanged, this, &StocksControls::refreshError);
    // Covers writes from anywhere, including this form's own, so the code that sets these keys
    // does not have to redraw afterwards.
    connect(&defaults, &platform::UserDefaults::valueChanged, this, [this](const QString& key) {
        if (key == stocks::kTickersKey)
            refreshPresetRows();
        else if (key == stocks::kPrimaryTickerKey)
            refreshPrimaryPicker();
    });
    // The signals report only later changes, so the first state is pulled here. This has to come
    // after the loop above, because refreshPresetRows walks the rows it registered.
    refreshPrimaryPicker();
    refreshPresetRows();
    refreshError();
}

QString StocksControls::attributionText()
{
    return QStringLiteral("Stocks, ETFs & commodities: Stooq \u00B7 Crypto: CoinGecko");
}

QString StocksControls::primaryPickerLabel() const
{
    return m_primaryLabel->text();
}

QWidget* StocksControls::presetRow(const QString& ticker) const
{
    return m_presetRows.value(ticker);
}

QString StocksControls::presetTrailing(const QString& ticker) const
{
    // Every value in the hash was inserted as a PresetRow, which makes the static cast valid. An
    // unknown ticker gives null, which the cast keeps and the next line turns into an empty
    // string.
    const auto* row = static_cast<PresetRow*>(m_presetRows.value(ticker));
    return row ? row->trailingState() : QString();
}

QString StocksControls::errorText() const
{
    return m_error->text();
}

// Rebuilds the picker from the provider's quotes and selects the stored primary ticker. It only
// reads the preference; choosing a replacement for a primary without a quote is left to
// onStocksChanged.
void StocksControls::refreshPrimaryPicker()
{
    const QList<StockData>& stocks = m_services.provider.stocks();
    m_primaryRow->setVisible(!stocks.isEmpty());
    const VariantTexts texts = textsFor(m_variant);
    // One quote gives "Strip shows"; two give "First in strip", because then the choice decides
    // the order. With none the row is hidden anyway.
    m_primaryLabel->setText(stocks.size() < 2 ? texts.primaryOne : texts.primaryMany);
    settings::nameAfterLabel(m_primary, m_primaryLabel);
    // Clearing and refilling would emit index changes for states that exist only halfway through
    // the rebuild. The blocker holds them back until the method returns.
    const QSignalBlocker blocker(m_primary);
    m_primary->clear();
    for (const StockData& quote : stocks)
        m_primary->addItem(quote.ticker + QStringLiteral(" (") + quote.name + u')', quote.ticker);
    // findData returns -1 when no quote has the primary ticker, and index -1 leaves the picker
    // without a selection.
    m_primary->setCurrentIndex(m_primary->findData(loadPrimaryTicker(m_services.defaults)));
}

void StocksControls::onStocksChanged()
{
    const QList<StockData>& stocks = m_services.provider.stocks();
    // While the picker shows, a primary ticker that no quote has falls back to another.
    if (!stocks.isEmpty() && !quoteFor(stocks, loadPrimaryTicker(m_services.defaults))) {
        // A primary whose quote is marked missing also ends up here, since quoteFor skips it. The
        // settings page falls back to the first selected ticker, the main view to the first quote
        // in the provider's list.
        const QString fallback =
            m_variant == Variant::settingsPage ? firstSelectedOrDefault(m_services.defaults) : stocks.first().ticker;
        m_services.defaults.setString(stocks::kPrimaryTickerKey, fallback);
    }
    // Runs after the fallback is stored, so the picker selects the new primary ticker.
    refreshPrimaryPicker();
    refreshPresetRows();
}

// Recomputes every row from the selection, the quotes and the loading state. All rows are updated
// because one toggle or fetch can change several of them, and setState replaces its old content,
// so extra calls do no harm.
void StocksControls::refreshPresetRows()
{
    const QList<StockData>& stocks = m_services.provider.stocks();
    const bool loading = m_services.provider.isLoading();
    for (auto it = m_presetRows.cbegin(); it != m_presetRows.cend(); ++it)
        static_cast<PresetRow*>(it.value())
            ->setState(isTickerSelected(m_services.defaults, it.key()), quoteFor(stocks, it.key()), loading);
}

void StocksControls::refreshError()
{
    const std::optional<QString>& error = m_services.provider.error();
    // The label is both emptied and hidden when there is no error, so errorText() returns an empty
    // string then.
    m_error->setText(error ? QStringLiteral("Error: ") + *error : QString());
    m_error->setVisible(error.has_value());
    // Works on a copy of the label's palette and replaces only the text colour, taking the shade
    // of red that belongs to this widget's current palette.
    QPalette palette = m_error->palette();
    palette.setColor(QPalette::WindowText, toneColor(Tone::red, this->palette()));
    m_error->setPalette(palette);
}

void StocksControls::togglePreset(const QString& ticker)
{
    // The toggle comes before the fallback is read, so the fallback comes from the selection as
    // the toggle leaves it. With A and B selected and A primary, deselecting A makes B the primary
    // ticker.
    m_services.provider.toggleTicker(ticker);
    if (ticker == loadPrimaryTicker(m_services.defaults))
        m_services.defaults.setString(stocks::kPrimaryTickerKey, firstSelectedOrDefault(m_services.defaults));
}

} // namespace tessarine::widgets::market

#include "moc_StocksControls.cpp"
