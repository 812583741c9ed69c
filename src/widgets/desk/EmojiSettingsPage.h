#pragma once

#include <QStringList>
#include <QWidget>

#include <utility>

class QComboBox;
class QLineEdit;
class QToolButton;

namespace tessarine::settings {
class WidgetSettingsStore;
}

namespace tessarine::strip {
class TextRowList;
}

namespace tessarine::widgets::desk {

// The emojis of a typed or pasted text, one per user-perceived character that carries the Emoji
// property, in order, each once and none already in `hidden`.
QStringList emojisToHide(const QString& text, const QStringList& hidden);

// The emoji widget's page in the configure window: how many emojis the strip shows, how many recents
// the gallery shows, the gallery's skin tone, and the emojis kept off the strip. Every change is
// written at once and the strip follows it.
class EmojiSettingsPage : public QWidget {
    Q_OBJECT
public:
    // Picker order: label and the stored value ("" stands for none).
    static const QList<std::pair<QString, QString>>& skinToneOptions();

    explicit EmojiSettingsPage(settings::WidgetSettingsStore& store, QWidget* parent = nullptr);

    // Adds the field's emojis to the hidden list (each one written as it is added) and clears the
    // field; blank text changes nothing.
    void addHiddenEmojis();
    // Everything typed or pasted into the field, also what its line holds out of sight.
    QString hideText() const;
    void removeHiddenEmoji(const QString& emoji);

    QLineEdit* hideField() const { return m_field; }
    QToolButton* addButton() const { return m_add; }
    QComboBox* skinTonePicker() const { return m_skinTone; }
    // The emojis of the hidden list's rows, in order.
    QStringList hiddenRows() const;
    strip::TextRowList* hiddenList() const { return m_hiddenList; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void fitLine(QString& line, int& cursor);
    static bool lineNeedsFitting(qsizetype start, qsizetype end, qsizetype shownStart, qsizetype shownEnd);
    void keepFieldBounded();
    std::pair<qsizetype, qsizetype> fieldRunAround(const QString& text, qsizetype cursor) const;
    void showFieldWindow(const QString& text, qsizetype start, qsizetype end, qsizetype cursor);
    void showHiddenList();
    void showSkinTone();

    settings::WidgetSettingsStore& m_store;
    QLineEdit* m_field = nullptr;
    QToolButton* m_add = nullptr;
    QComboBox* m_skinTone = nullptr;
    strip::TextRowList* m_hiddenList = nullptr;
    // The field's line holds only about what it can show around its cursor; the rest of the text waits
    // here, before and after it.
    QString m_beforeField;
    QString m_afterField;
    bool m_windowing = false;
};

} // namespace tessarine::widgets::desk
