#pragma once

#include <QList>
#include <QString>

#include <functional>
#include <utility>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QWidget;

namespace tessarine::platform {
class UserDefaults;
}

// Controls bound to one preference key: each shows the stored value, follows changes made elsewhere
// (the strip, another page) and writes the key at once. The page owns no value of its own.
namespace tessarine::widgets::market {

// Text in the secondary colour, wrapped, a little larger than a caption (the pages' explanations).
QWidget* makeSubheadlineNote(const QString& text, QWidget* parent);

// A switch on a boolean key (the stored boolean, else `fallback`). Inverted shows on for false.
QCheckBox* makePreferenceToggle(const QString& label, platform::UserDefaults& defaults, const QString& key,
                                bool fallback, QWidget* parent, bool inverted = false);

// A menu picker of labelled integers on a key. `read` gives the value to select (an integer none of
// the options has selects nothing); picking stores the option's value as it is.
QComboBox* makePreferenceIntegerPicker(const QString& label, const QList<std::pair<QString, qint64>>& options,
                                       platform::UserDefaults& defaults, const QString& key,
                                       std::function<qint64()> read, QWidget* parent);

// A segmented picker of labelled texts on a string key (a stored text none of the options has selects
// nothing). The returned row holds one checkable button per option.
QWidget* makePreferenceSegments(const QString& label, const QList<std::pair<QString, QString>>& options,
                                platform::UserDefaults& defaults, const QString& key, const QString& fallback,
                                QWidget* parent);

} // namespace tessarine::widgets::market
