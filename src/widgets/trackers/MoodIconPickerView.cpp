/*
 * Lets the user pick an icon for a mood, either from a grid of named images or from a file. The
 * picker changes nothing itself: a click on an image, on the file button or on Cancel runs the
 * matching callback, and the owner acts on it and closes the picker. A separate function prepares
 * the file dialog, which the picker does not open on its own.
 */
#include "widgets/trackers/MoodIconPickerView.h"

#include "platform/symbols/SymbolMap.h"
#include "platform/words/PlainText.h"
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
        // The asset's name is part of the object name, so one particular button can be looked up.
        button->setObjectName(QStringLiteral("moodAsset:") + name);
        button->setFlat(true);
        button->setFixedSize(36, 32);
        button->setToolTip(platform::plainToolTip(name));
        // MoodIconView draws a mood, so a temporary one is made with a null id, an empty name and
        // just the icon name filled in.
        auto* icon = new MoodIconView(Mood{QUuid(), QString(), name, std::nullopt}, QSize(24, 24), 1.0, button);
        // The button has no layout, so the icon is centred by hand: at 24 by 24 in a 36 by 32
        // button it lands at 6, 4.
        icon->move((button->width() - icon->width()) / 2, (button->height() - icon->height()) / 2);
        // The callback and the name are captured as copies, because the click comes long after the
        // constructor's arguments and the loop variable are gone. An empty callback makes the
        // click do nothing.
        connect(button, &QPushButton::clicked, this, [onSelectAsset, name] {
            if (onSelectAsset)
                onSelectAsset(name);
        });
        grid->addWidget(button);
        // Kept in the same order as assetIcons.
        m_assets.append(button);
    }
    layout->addLayout(grid);
    auto* divider = new QFrame(this);
    divider->setFrameShape(QFrame::HLine);
    divider->setFrameShadow(QFrame::Plain);
    // A plain line is drawn in the foreground role, so this gives the divider a muted colour from
    // the palette.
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
    // Shared by the Cancel button and the Escape key, so both leave the picker the same way.
    auto dismiss = [onDismiss] {
        if (onDismiss)
            onDismiss();
    };
    connect(m_cancel, &QPushButton::clicked, this, dismiss);
    // With the default context the shortcut works wherever the focus is in the active window that
    // holds the picker.
    auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    connect(escape, &QShortcut::activated, this, dismiss);
}

// Only sets the dialog up. The caller has to show it and connect to its result.
QFileDialog* makeMoodIconDialog(QWidget* parent)
{
    auto* dialog = new QFileDialog(parent, QStringLiteral("Choose Mood Icon"));
    dialog->setObjectName(QStringLiteral("moodIconFileDialog"));
    // The dialog deletes itself when closed, so a pointer to it must not be used after that.
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setFileMode(QFileDialog::ExistingFile);
    dialog->setAcceptMode(QFileDialog::AcceptOpen);
    // The first filter is the one selected at the start. It lists upper-case endings too, since
    // file names can be matched by case.
    dialog->setNameFilters({QStringLiteral("Images (*.png *.jpg *.jpeg *.icns *.PNG *.JPG *.JPEG *.ICNS)"),
                            QStringLiteral("PNG image (*.png)"), QStringLiteral("JPEG image (*.jpg *.jpeg)"),
                            QStringLiteral("Apple icon image (*.icns)")});
    const QStringList pictures = QStandardPaths::standardLocations(QStandardPaths::PicturesLocation);
    // If the system reports no pictures folder, the dialog keeps its default directory.
    if (!pictures.isEmpty())
        dialog->setDirectory(pictures.first());
    return dialog;
}

} // namespace tessarine::widgets::trackers

#include "moc_MoodIconPickerView.cpp"
