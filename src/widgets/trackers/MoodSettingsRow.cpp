/*
 * Shows one mood with controls that change it in the manager. The row keeps a copy of the mood,
 * mainly for its id: edits go out to the manager, and the owner brings the stored result back
 * through setMood(), which updates the controls. An icon click is handed to the callback given at
 * construction, since the picker belongs to the owner.
 */
#include "widgets/trackers/MoodSettingsRow.h"

#include "platform/symbols/SymbolMap.h"
#include "settings/FormControls.h"
#include "strip/FlowLayout.h"
#include "widgets/trackers/MoodIconView.h"
#include "widgets/trackers/TrackerSettingsKit.h"
#include "widgets/trackers/TrackerStyle.h"

#include <QFileDialog>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QPushButton>
#include <QShortcut>
#include <QStandardPaths>
#include <QToolButton>
#include <QVBoxLayout>

namespace tessarine::widgets::trackers {

MoodSettingsRow::MoodSettingsRow(const Mood& mood, MoodManager& manager, double scale,
                                 std::function<void(const Mood&)> onIconTap, QWidget* parent)
    : QWidget(parent), m_mood(mood), m_manager(manager)
{
    setObjectName(QStringLiteral("moodSettingsRow"));
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(8, 4, 12, 4);
    layout->setSpacing(4);
    m_iconButton = new QPushButton(this);
    m_iconButton->setObjectName(QStringLiteral("moodIconButton"));
    m_iconButton->setFlat(true);
    m_iconButton->setToolTip(QStringLiteral("Change icon"));
    m_icon = new MoodIconView(mood, QSize(24, 24), scale, m_iconButton);
    // The button grows with a scaled icon but is at least 28 pixels each way. A 24 pixel icon gets
    // a 28 pixel button and sits at (2, 2); a 36 pixel icon fills its button. The icon is no part
    // of a layout, so it is placed by hand.
    m_iconButton->setFixedSize(m_icon->size().expandedTo(QSize(28, 28)));
    m_icon->move((m_iconButton->width() - m_icon->width()) / 2, (m_iconButton->height() - m_icon->height()) / 2);
    layout->addWidget(m_iconButton);
    m_name = new QLineEdit(mood.name);
    m_name->setObjectName(QStringLiteral("moodName"));
    layout->addWidget(new NamePlate(m_name, this));
    m_revert =
        makeRowSymbolButton(QStringLiteral("arrow.uturn.backward"), QStringLiteral("useDefaultIconButton"), this);
    m_revert->setToolTip(QStringLiteral("Use default icon"));
    layout->addWidget(m_revert);
    layout->addStretch(1);
    layout->addSpacing(8);
    m_delete = makeRowSymbolButton(QStringLiteral("trash"), QStringLiteral("deleteMoodButton"), this);
    layout->addWidget(m_delete);
    // Has to follow the creation of all the controls, because setMood() uses each of them without
    // a null check.
    setMood(mood);

    connect(m_iconButton, &QPushButton::clicked, this, [this, onIconTap] {
        // Passes the mood as last set, not the one the row was built with.
        if (onIconTap)
            onIconTap(m_mood);
    });
    // textEdited fires for the user's typing but not for setText(), so a name set by setMood() is
    // not written back to the manager.
    connect(m_name, &QLineEdit::textEdited, this, [this](const QString& text) {
        // Every keystroke is stored as typed, also an empty name.
        if (std::optional<Mood> current = m_manager.mood(m_mood.id)) {
            current->name = text;
            m_manager.updateMood(*current);
        }
    });
    connect(m_revert, &QToolButton::clicked, this, [this] { m_manager.clearCustomIcon(m_mood); });
    connect(m_delete, &QToolButton::clicked, this, [this] { m_manager.deleteMood(m_mood); });
}

void MoodSettingsRow::setMood(const Mood& mood)
{
    m_mood = mood;
    // setText() moves the cursor to the end. Skipping it for equal text lets the user type in the
    // middle of a name while each keystroke comes back from the store.
    if (m_name->text() != mood.name)
        m_name->setText(mood.name);
    m_icon->setMood(mood);
    // The way back is offered only while there is a custom picture to drop.
    m_revert->setVisible(mood.customIconPath.has_value());
    // The row shows no label: a screen reader hears what each control is for, and for which mood.
    m_iconButton->setAccessibleName(QStringLiteral("Change icon of %1").arg(mood.name));
    m_name->setAccessibleName(QStringLiteral("Mood name"));
    m_revert->setAccessibleName(QStringLiteral("Use default icon for %1").arg(mood.name));
    m_delete->setAccessibleName(QStringLiteral("Delete %1").arg(mood.name));
}

} // namespace tessarine::widgets::trackers

#include "moc_MoodSettingsRow.cpp"
