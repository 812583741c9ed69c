/*
 * A small popup for typing a symbol name by hand. Apply and Return both lead to the apply method,
 * which cleans the text, emits it through the applied signal and closes; Cancel and Escape close
 * without emitting. The popup deletes itself on closing, so its maker gets the result from the
 * signal and should not keep a bare pointer.
 */
#include "widgets/trackers/CustomSymbolPopover.h"

#include "platform/symbols/SymbolMap.h"
#include "platform/words/TextUnits.h"
#include "settings/FormControls.h"
#include "settings/WidgetSettingsStore.h"
#include "widgets/trackers/TrackerSettingsKit.h"
#include "widgets/trackers/TrackerStyle.h"
#include "widgets/trackers/TrackersSettings.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QShortcut>
#include <QSpinBox>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace tessarine::widgets::trackers {

// Keeps a to z, 0 to 9, dots and hyphens, and drops the rest. Capitals are dropped, not lowered: "
// Figure.Walk 2" becomes "igure.alk2".
QString cleanedSymbolName(const QString& typed)
{
    QString cleaned;
    for (const QChar c : platform::trimmedWhitespaceAndNewlines(typed)) {
        if ((c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9') || c == u'.' || c == u'-')
            cleaned.append(c);
    }
    return cleaned;
}

CustomSymbolPopover::CustomSymbolPopover(const QString& text, QWidget* parent) : QFrame(parent, Qt::Popup)
{
    setObjectName(QStringLiteral("customSymbolPopover"));
    setAttribute(Qt::WA_DeleteOnClose);
    setFrameShape(QFrame::StyledPanel);
    setFixedWidth(260);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(16, 16, 16, 16);
    layout->setSpacing(12);
    auto* title = new QLabel(QStringLiteral("SF Symbol name"), this);
    setAccessibleName(title->text());
    applyTextStyle(title, TextStyle::headline, QFont::DemiBold);
    layout->addWidget(title);
    m_field = new QLineEdit(text, this);
    m_field->setObjectName(QStringLiteral("customSymbolField"));
    m_field->setPlaceholderText(QStringLiteral("e.g. figure.walk"));
    settings::nameAfterLabel(m_field, title);
    layout->addWidget(m_field);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    m_cancel = new QPushButton(QStringLiteral("Cancel"), this);
    m_cancel->setObjectName(QStringLiteral("cancelButton"));
    m_apply = new QPushButton(QStringLiteral("Apply"), this);
    m_apply->setObjectName(QStringLiteral("applyButton"));
    m_apply->setDefault(true);
    buttons->addWidget(m_cancel);
    buttons->addWidget(m_apply);
    layout->addLayout(buttons);
    connect(m_cancel, &QPushButton::clicked, this, &QWidget::close);
    connect(m_apply, &QPushButton::clicked, this, &CustomSymbolPopover::apply);
    // A default button answers Return only inside a QDialog, and this is a QFrame, so the field's
    // own signal is connected.
    connect(m_field, &QLineEdit::returnPressed, this, &CustomSymbolPopover::apply);
    auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    connect(escape, &QShortcut::activated, this, &QWidget::close);
}

void CustomSymbolPopover::apply()
{
    const QString symbol = cleanedSymbolName(m_field->text());
    // Text with nothing usable, such as "ABC", leaves the popup open for another try.
    if (symbol.isEmpty())
        return;
    // Emitted before close, which schedules the popup's deletion.
    emit applied(symbol);
    close();
}

} // namespace tessarine::widgets::trackers

#include "moc_CustomSymbolPopover.cpp"
