/*
 * Builds the pieces a trackers' settings page is put together from: a flat symbol button, a light
 * plate around a name field, and the frame of an editable list. The list comes back without rows;
 * the caller fills its rows layout, which syncRows in the header can keep in step with the items,
 * and shows or hides the empty text itself. Symbols are drawn through drawInEveryLook and so
 * follow the palette, while the plate and its text keep fixed colours.
 */
#include "widgets/trackers/TrackerSettingsKit.h"

#include "platform/symbols/SymbolMap.h"
#include "platform/symbols/SymbolRenderings.h"
#include "settings/FormControls.h"
#include "widgets/trackers/TrackerStyle.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QToolButton>

namespace tessarine::widgets::trackers {

QToolButton* makeRowSymbolButton(const QString& symbol, const QString& objectName, QWidget* parent)
{
    auto* button = new QToolButton(parent);
    button->setObjectName(objectName);
    button->setAutoRaise(true);
    const int side = QFontMetrics(textStyleFont(TextStyle::subheadline)).height();
    // The drawing runs again long after this function has returned, so the symbol and side are
    // captured by value. The bare button pointer holds because the follower that keeps the
    // function is the button's own child.
    drawInEveryLook(button, [button, symbol, side] {
        platform::setSymbolIcon(button, symbol, side, shadeColor(button->palette(), Shade::secondary),
                                button->devicePixelRatioF());
    });
    // The icon is shown at the size it was drawn for; otherwise the style's default icon size
    // would decide.
    button->setIconSize(QSize(side, side));
    return button;
}

// Takes the field over: it becomes the plate's child and is deleted with it. The side margins
// leave it 120 - 8 - 8 = 104 of the width.
NamePlate::NamePlate(QLineEdit* field, QWidget* parent) : QWidget(parent)
{
    setFixedWidth(120);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(8, 4, 8, 4);
    field->setParent(this);
    field->setFrame(false);
    field->setAttribute(Qt::WA_MacShowFocusRect, false);
    // The plate is light in both looks, so the text keeps a dark colour of its own.
    QPalette palette = field->palette();
    // The field would otherwise fill its own background over the plate painted beneath it.
    palette.setColor(QPalette::Base, Qt::transparent);
    palette.setColor(QPalette::Text, QColor(0x1d, 0x1d, 0x1f));
    palette.setColor(QPalette::PlaceholderText, QColor(0x1d, 0x1d, 0x1f, 110));
    field->setPalette(palette);
    layout->addWidget(field);
}

void NamePlate::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    path.addRoundedRect(QRectF(rect()), 6, 6);
    // The alpha comes to int(216.75) = 216 of 255, so a little of what lies behind shows through;
    // the corners outside the path are not painted.
    painter.fillPath(path, QColor(255, 255, 255, int(0.85 * 255)));
}

// The order of the addRow calls is the order on the page: header, empty text, rows. The returned
// struct only points at the widgets, which belong to the section through their parents, so it may
// be copied freely but not used once the section is gone.
EditableList makeEditableList(const QString& title, const QString& addTitle, const QString& emptyText, QWidget* parent)
{
    EditableList list;
    list.section = settings::makeSection(QString(), parent);
    auto* header = new QWidget(list.section);
    auto* headerLayout = new QHBoxLayout(header);
    headerLayout->setContentsMargins(0, 0, 0, 0);
    headerLayout->setSpacing(8);
    auto* titleLabel = new QLabel(title, header);
    titleLabel->setTextFormat(Qt::PlainText);
    applyTextStyle(titleLabel, TextStyle::headline, QFont::DemiBold);
    headerLayout->addWidget(titleLabel);
    headerLayout->addStretch(1);
    list.addButton = new QPushButton(addTitle, header);
    // The pointer is copied out of the local struct, since a reference to the struct would dangle
    // at the next change of look.
    drawInEveryLook(list.addButton, [button = list.addButton] { setButtonSymbol(button, QStringLiteral("plus")); });
    list.addButton->setDefault(false);
    headerLayout->addWidget(list.addButton);
    settings::addRow(list.section, header);
    list.emptyText = new QLabel(emptyText, list.section);
    list.emptyText->setTextFormat(Qt::PlainText);
    applyTextStyle(list.emptyText, TextStyle::subheadline, QFont::Normal, Shade::secondary);
    settings::addRow(list.section, list.emptyText);
    auto* rows = new QWidget(list.section);
    list.rows = new QVBoxLayout(rows);
    list.rows->setContentsMargins(0, 0, 0, 0);
    list.rows->setSpacing(0);
    settings::addRow(list.section, rows);
    return list;
}

} // namespace tessarine::widgets::trackers
