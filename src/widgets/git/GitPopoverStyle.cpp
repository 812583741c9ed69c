/*
 * Builds the pieces the popovers are assembled from: the options that let a popover grow, text
 * labels, divider lines and the titled column layout. The widgets made here belong to the parent
 * or content passed in, so callers keep plain pointers and delete nothing.
 */
#include "widgets/git/GitPopoverStyle.h"

#include "settings/FormControls.h"

#include <QApplication>
#include <QLabel>
#include <QVBoxLayout>

namespace tessarine::widgets::git {

strip::PopoverAnchor::Options growingPopoverOptions(QSize least)
{
    // The same size serves as the starting size and the lower bound; growth stops at 2000 by 2000.
    return {.contentSize = least,
            .forceDark = false,
            .refreshInPlace = false,
            .fitToContent = strip::PopoverSizeRange{least, QSize(2000, 2000)}};
}

QLabel* makePopoverText(const QString& text, const QFont& font, bool secondary, QWidget* parent)
{
    QLabel* label = secondary ? settings::makeSecondaryText(text, parent) : new QLabel(text, parent);
    // Left to itself a QLabel guesses whether text is rich text, so a name holding tags could be
    // drawn as markup.
    label->setTextFormat(Qt::PlainText);
    label->setFont(font);
    return label;
}

QFrame* makePopoverDivider(QFrame::Shape shape, QWidget* parent)
{
    auto* line = new QFrame(parent);
    line->setFrameShape(shape);
    line->setFrameShadow(QFrame::Sunken);
    return line;
}

QVBoxLayout* makeTitledPopoverLayout(QWidget* content, const QString& title)
{
    auto* layout = new QVBoxLayout(content);
    layout->setContentsMargins(kPopoverMargin, kPopoverMargin, kPopoverMargin, kPopoverMargin);
    layout->setSpacing(12);
    // Keeps the content at its layout's size hint, so it grows and shrinks as rows come and go.
    layout->setSizeConstraint(QLayout::SetFixedSize);
    QLabel* label = makePopoverText(title, popoverHeadlineFont(), false, content);
    label->setObjectName(QStringLiteral("title"));
    layout->addWidget(label);
    return layout;
}

} // namespace tessarine::widgets::git
