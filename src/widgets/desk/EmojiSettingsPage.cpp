#include "widgets/desk/EmojiSettingsPage.h"

#include "platform/symbols/SymbolMap.h"
#include "platform/symbols/SymbolRenderings.h"
#include "platform/unicode/Unicode.h"
#include "settings/FormControls.h"
#include "settings/WidgetSettingsStore.h"
#include "strip/TextRowList.h"
#include "widgets/desk/DeskStyle.h"
#include "widgets/desk/EmojiCatalogue.h"
#include "widgets/desk/EmojiSettings.h"

#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QSet>
#include <QToolButton>
#include <QVBoxLayout>

namespace tessarine::widgets::desk {

namespace unicode = platform::unicode;

QStringList emojisToHide(const QString& text, const QStringList& hidden)
{
    QStringList added;
    // Sets, not the lists: a paste of thousands of emojis against a long hidden list stays linear.
    QSet<QString> seen(hidden.cbegin(), hidden.cend());
    for (const QString& character : unicode::graphemes(trimmingSpacesAndTabs(text))) {
        const QList<uint> scalars = character.toUcs4();
        const bool isEmoji =
            std::any_of(scalars.begin(), scalars.end(), [](uint scalar) { return unicode::hasEmoji(scalar); });
        if (isEmoji && !seen.contains(character)) {
            seen.insert(character);
            added.append(character);
        }
    }
    return added;
}

const QList<std::pair<QString, QString>>& EmojiSettingsPage::skinToneOptions()
{
    static const QList<std::pair<QString, QString>> options = {
        {QStringLiteral("Neutral"), QString()},
        {QStringLiteral("Light"), QStringLiteral("1F3FB")},
        {QStringLiteral("Medium-Light"), QStringLiteral("1F3FC")},
        {QStringLiteral("Medium"), QStringLiteral("1F3FD")},
        {QStringLiteral("Medium-Dark"), QStringLiteral("1F3FE")},
        {QStringLiteral("Dark"), QStringLiteral("1F3FF")}};
    return options;
}

EmojiSettingsPage::EmojiSettingsPage(settings::WidgetSettingsStore& store, QWidget* parent)
    : QWidget(parent), m_store(store)
{
    setObjectName(QStringLiteral("emojiSettingsSection"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(12);

    auto* intro = settings::makeSection(QString(), this);
    settings::addRow(
        intro, settings::makeCaption(
                   QStringLiteral("Left-click an emoji to copy it. Right-click to open the emoji gallery with search."),
                   intro));
    layout->addWidget(intro);

    auto* display = settings::makeSection(QStringLiteral("Display"), this);
    auto number = [](qint64 value) { return QString::number(value); };
    settings::addRow(display, settings::makeStepperRow(QString(), QStringLiteral("Emojis in widget"),
                                                       emojiSettings::widgetCount.model(m_store), "value", 1, 12, 1,
                                                       number, display));
    settings::addRow(display, settings::makeStepperRow(QString(), QStringLiteral("Recents in gallery"),
                                                       emojiSettings::galleryRecentCount.model(m_store), "value", 5, 50,
                                                       1, number, display));
    m_skinTone = new QComboBox;
    m_skinTone->setObjectName(QStringLiteral("emojiPreferredSkinTone"));
    m_skinTone->setToolTip(
        QStringLiteral("Neutral = standard yellow. Other options show only that skin tone variant."));
    for (const auto& [label, value] : skinToneOptions())
        m_skinTone->addItem(label, value);
    settings::addRow(display, settings::makeLabelledRow(QStringLiteral("Skin tone in gallery"), m_skinTone, display));
    layout->addWidget(display);
    connect(m_skinTone, &QComboBox::activated, this, [this](int index) {
        const QString value = m_skinTone->itemData(index).toString();
        emojiSettings::preferredSkinTone.set(m_store, value.isEmpty() ? std::nullopt : std::optional<QString>(value));
    });
    emojiSettings::preferredSkinTone.onChange(m_store, this, [this] { showSkinTone(); });
    showSkinTone();

    auto* hiddenHeader = settings::makeSection(QStringLiteral("Hidden from widget"), this);
    settings::addRow(
        hiddenHeader,
        settings::makeCaption(
            QStringLiteral(
                "Hidden emojis won't appear in the strip. They remain in the right-click gallery and recents."),
            hiddenHeader));
    layout->addWidget(hiddenHeader);
    auto* footer =
        settings::makeCaption(QStringLiteral("Useful for emojis you want to use but not display in the strip."), this);
    footer->setObjectName(QStringLiteral("hiddenFooter"));
    footer->setContentsMargins(8, 0, 8, 0);
    layout->addWidget(footer);

    auto* hidden = settings::makeSection(QString(), this);
    auto* fieldRow = new QWidget(hidden);
    auto* fieldLayout = new QHBoxLayout(fieldRow);
    fieldLayout->setContentsMargins(0, 2, 0, 2);
    m_field = new QLineEdit(fieldRow);
    m_field->setObjectName(QStringLiteral("newHiddenEmoji"));
    m_field->setPlaceholderText(QStringLiteral("Paste or type emoji to hide\u2026"));
    m_field->setAccessibleName(QStringLiteral("Emoji to hide"));
    fieldLayout->addWidget(m_field, 1);
    m_add = new QToolButton(fieldRow);
    m_add->setObjectName(QStringLiteral("addHiddenEmoji"));
    m_add->setAutoRaise(true);
    platform::setSymbolIcon(m_add, QStringLiteral("plus.circle.fill"), 16, palette().color(QPalette::Highlight),
                            devicePixelRatioF());
    m_add->setToolTip(QStringLiteral("Hide"));
    m_add->setAccessibleName(QStringLiteral("Hide"));
    fieldLayout->addWidget(m_add);
    settings::addRow(hidden, fieldRow);
    strip::TextRowLook look;
    look.font = emojiFont(font(), kEmojiPixelSize);
    look.removeSymbol = QStringLiteral("trash");
    m_hiddenList = new strip::TextRowList(look, hidden);
    m_hiddenList->setObjectName(QStringLiteral("hiddenEmojis"));
    m_hiddenList->setAccessibleName(QStringLiteral("Hidden emojis"));
    m_hiddenList->onRemove = [this](int row) { removeHiddenEmoji(m_hiddenList->rows().at(row).key); };
    settings::addRow(hidden, m_hiddenList);
    layout->addWidget(hidden);

    auto updateAdd = [this] { m_add->setEnabled(!trimmingSpacesAndTabs(m_field->text()).isEmpty()); };
    connect(m_field, &QLineEdit::textChanged, this, updateAdd);
    connect(m_field, &QLineEdit::returnPressed, this, &EmojiSettingsPage::addHiddenEmojis);
    connect(m_add, &QToolButton::clicked, this, &EmojiSettingsPage::addHiddenEmojis);
    emojiSettings::hiddenFromWidget.onChange(m_store, this, [this] { showHiddenList(); });
    updateAdd();
    showHiddenList();
}

void EmojiSettingsPage::showSkinTone()
{
    // A stored text the gallery reads as no tone shows as Neutral.
    const std::optional<char32_t> modifier = skinToneModifier(emojiSettings::preferredSkinTone.get(m_store));
    const QString value = modifier ? QString::number(*modifier, 16).toUpper() : QString();
    const int index = m_skinTone->findData(value);
    m_skinTone->setCurrentIndex(index < 0 ? 0 : index);
}

void EmojiSettingsPage::addHiddenEmojis()
{
    if (trimmingSpacesAndTabs(m_field->text()).isEmpty())
        return;
    QStringList hidden = emojiSettings::hiddenFromWidget.get(m_store);
    const QStringList added = emojisToHide(m_field->text(), hidden);
    // One write for the whole paste: each write is read back and shown by the page, the strip and the
    // accessibility bus, so a write per emoji made a paste of hundreds cost seconds. The list follows
    // by difference, the new rows in one run.
    if (!added.isEmpty())
        emojiSettings::hiddenFromWidget.set(m_store, hidden + added);
    m_field->clear();
}

void EmojiSettingsPage::removeHiddenEmoji(const QString& emoji)
{
    QStringList hidden = emojiSettings::hiddenFromWidget.get(m_store);
    hidden.removeAll(emoji);
    emojiSettings::hiddenFromWidget.set(m_store, hidden);
}

QStringList EmojiSettingsPage::hiddenRows() const
{
    return m_hiddenList->texts();
}

void EmojiSettingsPage::showHiddenList()
{
    QList<strip::TextRow> rows;
    for (const QString& emoji : emojiSettings::hiddenFromWidget.get(m_store))
        rows.append(strip::TextRow{emoji, emoji, {}});
    m_hiddenList->setRows(rows);
}

} // namespace tessarine::widgets::desk

#include "moc_EmojiSettingsPage.cpp"
