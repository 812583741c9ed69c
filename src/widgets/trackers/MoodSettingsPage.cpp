/*
 * Edits the list of moods and runs the popover in which a mood gets another icon. Changes go to
 * the manager, and its moodsChanged signal brings them back through refresh(), which matches the
 * rows to the active moods. A click on a row's icon opens the picker for that mood; its callbacks
 * store an asset icon or a chosen picture and then dismiss it. One picker is tracked at a time, in
 * m_picker.
 */
#include "widgets/trackers/MoodSettingsPage.h"

#include "platform/symbols/SymbolMap.h"
#include "settings/FormControls.h"
#include "strip/FlowLayout.h"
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

// --- MoodSettingsPage ------------------------------------------------------------------------------

MoodSettingsPage::MoodSettingsPage(MoodManager& manager, std::function<double()> menuBarScale, QWidget* parent)
    : QWidget(parent), m_manager(manager), m_scale(std::move(menuBarScale))
{
    setObjectName(QStringLiteral("moodSettingsSection"));
    // The default chooser, which setFileChooser() can replace. open() returns at once and the path
    // arrives later through fileSelected, so code after a call to the chooser must not expect a
    // result yet.
    m_chooseFile = [](QWidget* parent, std::function<void(const QString&)> chosen) {
        QFileDialog* dialog = makeMoodIconDialog(parent);
        // Not modal: the configure window stays usable while the dialog is up.
        QObject::connect(dialog, &QFileDialog::fileSelected, dialog, [chosen](const QString& path) {
            if (!path.isEmpty())
                chosen(path);
        });
        dialog->open();
    };
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(12);
    layout->addWidget(settings::makeCaption(
        QStringLiteral(
            "Select a mood icon to track how you're feeling. Click a mood in the widget to set today's mood."),
        this));

    const EditableList list =
        makeEditableList(QStringLiteral("Moods"), QStringLiteral("Add Mood"), QStringLiteral("No moods"), this);
    m_list = list.section;
    list.addButton->setObjectName(QStringLiteral("addMoodButton"));
    connect(list.addButton, &QPushButton::clicked, this, &MoodSettingsPage::addNewMood);
    m_empty = list.emptyText;
    m_empty->setObjectName(QStringLiteral("moodsEmptyText"));
    m_rowsLayout = list.rows;
    layout->addWidget(list.section);
    layout->addStretch(1);

    connect(&m_manager, &MoodManager::moodsChanged, this, &MoodSettingsPage::refresh);
    // The first fill must come after m_empty and m_rowsLayout are set, since refresh() uses both.
    refresh();
}

void MoodSettingsPage::refresh()
{
    const QList<Mood> moods = m_manager.activeMoods();
    m_empty->setVisible(moods.isEmpty());
    const double scale = m_scale ? m_scale() : 1.0;
    // Rows are matched by mood id, so a renamed mood or one with a new icon still belongs to its
    // row and is updated through setMood(). The scale reaches only the rows created in this pass.
    syncRows(
        m_rows, m_rowsLayout, moods,
        [](const MoodSettingsRow& row, const Mood& mood) { return row.mood().id == mood.id; },
        [](MoodSettingsRow& row, const Mood& mood) { row.setMood(mood); },
        [this, scale](const Mood& mood) {
            return new MoodSettingsRow(
                mood, m_manager, scale, [this](const Mood& m) { presentIconPicker(m); }, this);
        });
}

void MoodSettingsPage::addNewMood()
{
    // No row is made here: rows come from refresh(), which runs on moodsChanged.
    m_manager.addMood(QStringLiteral("New Mood"), QStringLiteral("face.smiling"));
}

MoodIconPickerView* MoodSettingsPage::picker() const
{
    return m_picker ? m_picker->findChild<MoodIconPickerView*>() : nullptr;
}

// Opens the picker for one mood, closing an earlier one first. The callbacks hold their own copy
// of the mood, so they do not depend on the row that was clicked or on m_pickerMood.
void MoodSettingsPage::presentIconPicker(const Mood& mood)
{
    if (m_picker)
        m_picker->close();
    m_pickerMood = mood;
    auto* popover = new QFrame(this, Qt::Popup);
    popover->setObjectName(QStringLiteral("moodIconPickerPopover"));
    popover->setAccessibleName(QStringLiteral("Icon of %1").arg(mood.name));
    popover->setAttribute(Qt::WA_DeleteOnClose);
    popover->setFrameShape(QFrame::StyledPanel);
    popover->setFixedSize(280, 320);
    auto* layout = new QVBoxLayout(popover);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(new MoodIconPickerView(
        mood, MoodManager::moodAssetIconNames(), [this, mood](const QString& asset) { applyAssetIcon(asset, mood); },
        [this, mood] { chooseCustomImage(mood); }, [this] { dismissIconPicker(); }, popover));
    // A click elsewhere closes the picker; the mood it was opened for is kept until it opens again.
    connect(popover, &QObject::destroyed, this, [this, popover] {
        // A closed popover is deleted later, when m_picker may already point to its successor.
        // Without the comparison, the old one's end would clear the pointer to the new one.
        if (m_picker == popover)
            m_picker = nullptr;
    });
    m_picker = popover;
    // 140 and 160 are half the popover's 280 by 320, which centres it on the list: in a list of
    // 400 by 500 its corner is at (60, 90).
    const QPoint anchor = m_list->mapToGlobal(QPoint(m_list->width() / 2 - 140, m_list->height() / 2 - 160));
    popover->move(anchor);
    popover->show();
    popover->setFocus(Qt::PopupFocusReason);
}

void MoodSettingsPage::applyAssetIcon(const QString& asset, const Mood& mood)
{
    m_manager.applyAssetIcon(asset, mood);
    dismissIconPicker();
}

void MoodSettingsPage::chooseCustomImage(const Mood& mood)
{
    if (!m_chooseFile)
        return;
    // The answer can come long after this call, and the chooser gets the window rather than the
    // page, so the page may be gone by then. The guarded pointer turns a late answer into nothing
    // instead of a call on a deleted page.
    QPointer<MoodSettingsPage> self(this);
    m_chooseFile(window(), [self, mood](const QString& path) {
        if (!self)
            return;
        self->m_manager.setCustomIcon(mood, path);
        self->dismissIconPicker();
    });
}

void MoodSettingsPage::dismissIconPicker()
{
    if (m_picker) {
        QFrame* picker = m_picker;
        // Cleared before close(), so the page reports no picker at once, not only when the popover
        // is destroyed. Deletion is deferred, which lets a picker callback that led here return
        // into a live object.
        m_picker = nullptr;
        picker->close();
    }
    m_pickerMood.reset();
}

} // namespace tessarine::widgets::trackers

#include "moc_MoodSettingsPage.cpp"
