#include "widgets/trackers/MoodSettingsPage.h"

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

// --- MoodIconPickerView -------------------------------------------------------------------------------

MoodIconPickerView::MoodIconPickerView(const Mood& mood, const QStringList& assetIcons,
                                       std::function<void(const QString&)> onSelectAsset,
                                       std::function<void()> onSelectCustomImage, std::function<void()> onDismiss,
                                       QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("moodIconPicker"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(16, 16, 16, 16);
    layout->setSpacing(12);
    m_title = new QLabel(QStringLiteral("Icon for ") + mood.name, this);
    m_title->setObjectName(QStringLiteral("moodIconPickerTitle"));
    m_title->setTextFormat(Qt::PlainText);
    applyTextStyle(m_title, TextStyle::headline, QFont::DemiBold);
    layout->addWidget(m_title);
    auto* images = new QLabel(QStringLiteral("Images"), this);
    applyTextStyle(images, TextStyle::caption, QFont::Normal, Shade::secondary);
    layout->addWidget(images);
    auto* grid = new strip::FlowLayout(8);
    for (const QString& name : assetIcons) {
        auto* button = new QPushButton(this);
        button->setObjectName(QStringLiteral("moodAsset:") + name);
        button->setFlat(true);
        button->setFixedSize(36, 32);
        button->setToolTip(name);
        auto* icon = new MoodIconView(Mood{QUuid(), QString(), name, std::nullopt}, QSize(24, 24), 1.0, button);
        icon->move((button->width() - icon->width()) / 2, (button->height() - icon->height()) / 2);
        connect(button, &QPushButton::clicked, this, [onSelectAsset, name] {
            if (onSelectAsset)
                onSelectAsset(name);
        });
        grid->addWidget(button);
        m_assets.append(button);
    }
    layout->addLayout(grid);
    auto* divider = new QFrame(this);
    divider->setFrameShape(QFrame::HLine);
    divider->setFrameShadow(QFrame::Plain);
    divider->setForegroundRole(QPalette::PlaceholderText);
    layout->addWidget(divider);
    m_choose = new QPushButton(QStringLiteral("Choose image file\u2026"), this);
    m_choose->setObjectName(QStringLiteral("chooseImageButton"));
    connect(m_choose, &QPushButton::clicked, this, [onSelectCustomImage] {
        if (onSelectCustomImage)
            onSelectCustomImage();
    });
    layout->addWidget(m_choose, 0, Qt::AlignLeading);
    layout->addStretch(1);
    auto* bottom = new QHBoxLayout;
    bottom->addStretch(1);
    m_cancel = new QPushButton(QStringLiteral("Cancel"), this);
    m_cancel->setObjectName(QStringLiteral("cancelButton"));
    bottom->addWidget(m_cancel);
    layout->addLayout(bottom);
    auto dismiss = [onDismiss] {
        if (onDismiss)
            onDismiss();
    };
    connect(m_cancel, &QPushButton::clicked, this, dismiss);
    auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    connect(escape, &QShortcut::activated, this, dismiss);
}

QFileDialog* makeMoodIconDialog(QWidget* parent)
{
    auto* dialog = new QFileDialog(parent, QStringLiteral("Choose Mood Icon"));
    dialog->setObjectName(QStringLiteral("moodIconFileDialog"));
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setFileMode(QFileDialog::ExistingFile);
    dialog->setAcceptMode(QFileDialog::AcceptOpen);
    dialog->setNameFilters({QStringLiteral("Images (*.png *.jpg *.jpeg *.icns *.PNG *.JPG *.JPEG *.ICNS)"),
                            QStringLiteral("PNG image (*.png)"), QStringLiteral("JPEG image (*.jpg *.jpeg)"),
                            QStringLiteral("Apple icon image (*.icns)")});
    const QStringList pictures = QStandardPaths::standardLocations(QStandardPaths::PicturesLocation);
    if (!pictures.isEmpty())
        dialog->setDirectory(pictures.first());
    return dialog;
}

// --- MoodSettingsRow ----------------------------------------------------------------------------------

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
    m_iconButton->setFixedSize(m_icon->size().expandedTo(QSize(28, 28)));
    m_icon->move((m_iconButton->width() - m_icon->width()) / 2, (m_iconButton->height() - m_icon->height()) / 2);
    layout->addWidget(m_iconButton);
    m_name = new QLineEdit(mood.name);
    m_name->setObjectName(QStringLiteral("moodName"));
    layout->addWidget(new NamePlate(m_name, this));
    m_revert = makeRowSymbolButton(QStringLiteral("arrow.uturn.backward"), QStringLiteral("useDefaultIconButton"), this);
    m_revert->setToolTip(QStringLiteral("Use default icon"));
    layout->addWidget(m_revert);
    layout->addStretch(1);
    layout->addSpacing(8);
    m_delete = makeRowSymbolButton(QStringLiteral("trash"), QStringLiteral("deleteMoodButton"), this);
    layout->addWidget(m_delete);
    setMood(mood);

    connect(m_iconButton, &QPushButton::clicked, this, [this, onIconTap] {
        if (onIconTap)
            onIconTap(m_mood);
    });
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
    if (m_name->text() != mood.name)
        m_name->setText(mood.name);
    m_icon->setMood(mood);
    m_revert->setVisible(mood.customIconPath.has_value());
}

// --- MoodSettingsPage ------------------------------------------------------------------------------

MoodSettingsPage::MoodSettingsPage(MoodManager& manager, std::function<double()> menuBarScale, QWidget* parent)
    : QWidget(parent), m_manager(manager), m_scale(std::move(menuBarScale))
{
    setObjectName(QStringLiteral("moodSettingsSection"));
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
        QStringLiteral("Select a mood icon to track how you're feeling. Click a mood in the widget to set today's mood."), this));

    const EditableList list = makeEditableList(QStringLiteral("Moods"), QStringLiteral("Add Mood"), QStringLiteral("No moods"), this);
    m_list = list.section;
    list.addButton->setObjectName(QStringLiteral("addMoodButton"));
    connect(list.addButton, &QPushButton::clicked, this, &MoodSettingsPage::addNewMood);
    m_empty = list.emptyText;
    m_empty->setObjectName(QStringLiteral("moodsEmptyText"));
    m_rowsLayout = list.rows;
    layout->addWidget(list.section);
    layout->addStretch(1);

    connect(&m_manager, &MoodManager::moodsChanged, this, &MoodSettingsPage::refresh);
    refresh();
}

void MoodSettingsPage::refresh()
{
    const QList<Mood> moods = m_manager.activeMoods();
    m_empty->setVisible(moods.isEmpty());
    const double scale = m_scale ? m_scale() : 1.0;
    syncRows(
        m_rows, m_rowsLayout, moods, [](const MoodSettingsRow& row, const Mood& mood) { return row.mood().id == mood.id; },
        [](MoodSettingsRow& row, const Mood& mood) { row.setMood(mood); },
        [this, scale](const Mood& mood) {
            return new MoodSettingsRow(mood, m_manager, scale, [this](const Mood& m) { presentIconPicker(m); }, this);
        });
}

void MoodSettingsPage::addNewMood()
{
    m_manager.addMood(QStringLiteral("New Mood"), QStringLiteral("face.smiling"));
}

MoodIconPickerView* MoodSettingsPage::picker() const
{
    return m_picker ? m_picker->findChild<MoodIconPickerView*>() : nullptr;
}

void MoodSettingsPage::presentIconPicker(const Mood& mood)
{
    if (m_picker)
        m_picker->close();
    m_pickerMood = mood;
    auto* popover = new QFrame(this, Qt::Popup);
    popover->setObjectName(QStringLiteral("moodIconPickerPopover"));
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
        if (m_picker == popover)
            m_picker = nullptr;
    });
    m_picker = popover;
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
        m_picker = nullptr;
        picker->close();
    }
    m_pickerMood.reset();
}

} // namespace tessarine::widgets::trackers
