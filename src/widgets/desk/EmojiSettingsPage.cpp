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
#include <QFontMetrics>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QScopedValueRollback>
#include <QSet>
#include <QToolButton>
#include <QVBoxLayout>
#include <QValidator>

#include <algorithm>
#include <functional>
#include <utility>

namespace tessarine::widgets::desk {

namespace unicode = platform::unicode;

namespace {

// The width the field's line is filled to on each side of its cursor is at least this, so a field not
// yet laid out, or one that widens, still shows a full line.
constexpr int kLeastFieldSpan = 480;
// How much more than it needs the line may hold before it is set anew: typing a character or two
// costs no new line (the toolkit would forget its undo steps each time).
constexpr qsizetype kLineSlackUnits = 64;

// A colour emoji: the toolkit decodes its picture each time the line is laid out or drawn, so a line
// of hundreds of them costs hundreds of decodes per event.
bool drawnAsEmoji(const QString& character)
{
    const QList<uint> scalars = character.toUcs4();
    return std::any_of(scalars.begin(), scalars.end(),
                       [](uint scalar) { return scalar == 0xFE0F || unicode::hasEmojiPresentation(scalar); });
}

// The run of `text` that fills `span` pixels on each side of `cursor`, or reaches the text's ends.
// `width` must not overstate a character's width, or the run falls short of what the line shows.
std::pair<qsizetype, qsizetype> runAround(const QString& text, qsizetype cursor, int span,
                                          const std::function<int(const QString&)>& width)
{
    const QStringList characters = unicode::graphemes(text);
    qsizetype index = 0;
    qsizetype at = 0;
    for (; index < characters.size() && at < cursor; ++index)
        at += characters.at(index).size();
    qsizetype start = at;
    int filled = 0;
    for (qsizetype i = index - 1; i >= 0 && filled < span; --i) {
        start -= characters.at(i).size();
        filled += width(characters.at(i));
    }
    qsizetype end = at;
    filled = 0;
    for (qsizetype i = index; i < characters.size() && filled < span; ++i) {
        end += characters.at(i).size();
        filled += width(characters.at(i));
    }
    return {start, end};
}

// Hands each new text of a line field to `fit` before the field lays it out; it takes every text.
class LineFitter : public QValidator {
public:
    LineFitter(std::function<void(QString&, int&)> fit, QObject* parent) : QValidator(parent), m_fit(std::move(fit)) {}

    State validate(QString& line, int& cursor) const override
    {
        m_fit(line, cursor);
        return Acceptable;
    }

private:
    std::function<void(QString&, int&)> m_fit;
};

} // namespace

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

    auto updateAdd = [this] { m_add->setEnabled(!trimmingSpacesAndTabs(hideText()).isEmpty()); };
    connect(m_field, &QLineEdit::textChanged, this, updateAdd);
    m_field->setValidator(new LineFitter([this](QString& line, int& cursor) { fitLine(line, cursor); }, m_field));
    connect(m_field, &QLineEdit::cursorPositionChanged, this, &EmojiSettingsPage::keepFieldBounded);
    connect(m_field, &QLineEdit::selectionChanged, this, &EmojiSettingsPage::keepFieldBounded);
    m_field->installEventFilter(this);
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

QString EmojiSettingsPage::hideText() const
{
    return m_beforeField + m_field->text() + m_afterField;
}

// A paste of hundreds of emoji would be laid out whole and decoded again at every paint (the cursor
// blinks), so the line holds only what it shows around the cursor and the rest waits beside it. A
// change is fitted before the field lays it out; a cursor that reaches the line's end brings the next
// part in.
void EmojiSettingsPage::fitLine(QString& line, int& cursor)
{
    if (m_windowing)
        return;
    const QString text = m_beforeField + line + m_afterField;
    const qsizetype at = m_beforeField.size() + cursor;
    const auto [start, end] = fieldRunAround(text, at);
    if (!lineNeedsFitting(start, end, m_beforeField.size(), m_beforeField.size() + line.size()))
        return;
    m_beforeField = text.left(start);
    m_afterField = text.mid(end);
    line = text.mid(start, end - start);
    cursor = int(at - start);
}

bool EmojiSettingsPage::lineNeedsFitting(qsizetype start, qsizetype end, qsizetype shownStart, qsizetype shownEnd)
{
    return shownStart > start || shownEnd < end || shownEnd - shownStart > 2 * (end - start) + kLineSlackUnits;
}

void EmojiSettingsPage::keepFieldBounded()
{
    // A selection stays as the user made it.
    if (m_windowing || m_field->hasSelectedText())
        return;
    const QString text = hideText();
    const qsizetype shownStart = m_beforeField.size();
    const qsizetype shownEnd = shownStart + m_field->text().size();
    const auto [start, end] = fieldRunAround(text, shownStart + m_field->cursorPosition());
    if (!lineNeedsFitting(start, end, shownStart, shownEnd))
        return;
    showFieldWindow(text, start, end, shownStart + m_field->cursorPosition());
}

std::pair<qsizetype, qsizetype> EmojiSettingsPage::fieldRunAround(const QString& text, qsizetype cursor) const
{
    const QFontMetrics metrics(m_field->font());
    // The emoji font draws each emoji wider than the line's text is tall; this stays under that.
    const int emojiWidth = std::max(1, metrics.height() * 4 / 5);
    return runAround(text, cursor, std::max(m_field->width(), kLeastFieldSpan), [&](const QString& character) {
        return drawnAsEmoji(character) ? emojiWidth : metrics.horizontalAdvance(character);
    });
}

void EmojiSettingsPage::showFieldWindow(const QString& text, qsizetype start, qsizetype end, qsizetype cursor)
{
    const QScopedValueRollback windowing(m_windowing, true);
    m_beforeField = text.left(start);
    m_afterField = text.mid(end);
    m_field->setText(text.mid(start, end - start));
    m_field->setCursorPosition(int(cursor - start));
}

bool EmojiSettingsPage::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != m_field)
        return QWidget::eventFilter(watched, event);
    if (event->type() == QEvent::Resize) {
        keepFieldBounded();
    } else if (event->type() == QEvent::KeyPress && (!m_beforeField.isEmpty() || !m_afterField.isEmpty())) {
        // The keys that reach the text's ends reach them, not the ends of what the line holds.
        const auto* key = static_cast<QKeyEvent*>(event);
        const QString text = hideText();
        auto moveTo = [&](qsizetype cursor) {
            const auto [start, end] = fieldRunAround(text, cursor);
            showFieldWindow(text, start, end, cursor);
        };
        if (key->matches(QKeySequence::MoveToStartOfLine) || key->matches(QKeySequence::MoveToStartOfBlock)
            || key->matches(QKeySequence::MoveToStartOfDocument)) {
            moveTo(0);
        } else if (key->matches(QKeySequence::MoveToEndOfLine) || key->matches(QKeySequence::MoveToEndOfBlock)
                   || key->matches(QKeySequence::MoveToEndOfDocument)) {
            moveTo(text.size());
        } else if (key->matches(QKeySequence::SelectAll) || key->matches(QKeySequence::SelectStartOfLine)
                   || key->matches(QKeySequence::SelectEndOfLine) || key->matches(QKeySequence::SelectStartOfBlock)
                   || key->matches(QKeySequence::SelectEndOfBlock) || key->matches(QKeySequence::SelectStartOfDocument)
                   || key->matches(QKeySequence::SelectEndOfDocument)) {
            // Selected to an end, the whole text is in the line, so a copy or a cut takes all of it.
            showFieldWindow(text, 0, text.size(), m_beforeField.size() + m_field->cursorPosition());
        }
    }
    return QWidget::eventFilter(watched, event);
}

void EmojiSettingsPage::addHiddenEmojis()
{
    const QString text = hideText();
    if (trimmingSpacesAndTabs(text).isEmpty())
        return;
    QStringList hidden = emojiSettings::hiddenFromWidget.get(m_store);
    const QStringList added = emojisToHide(text, hidden);
    // One write for the whole paste: each write is read back and shown by the page, the strip and the
    // accessibility bus, so a write per emoji made a paste of hundreds cost seconds. The list follows
    // by difference, the new rows in one run.
    if (!added.isEmpty())
        emojiSettings::hiddenFromWidget.set(m_store, hidden + added);
    m_beforeField.clear();
    m_afterField.clear();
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
