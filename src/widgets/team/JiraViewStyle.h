#pragma once

#include <optional>

#include "strip/TextStyle.h"

#include <QColor>
#include <QLabel>
#include <QFont>
#include <QIcon>
#include <QPixmap>
#include <QString>
#include <QWidget>

// Text styles, colours and small pieces the Jira views share.
namespace tessarine::widgets::team {

// The kit's type ramp, relative to the application font (body).
using JiraTextStyle = strip::TextStyle;
inline QFont jiraFont(JiraTextStyle style, QFont::Weight weight = QFont::Normal)
{
    return strip::textStyleFont(style, weight);
}
// A font of an exact pixel size, for the strip, where sizes follow the strip's scale.
QFont jiraPixelFont(double pixels, QFont::Weight weight = QFont::Normal);

enum class JiraTextColor { primary, secondary, tertiary, error };
QColor jiraTextColor(const QPalette& palette, JiraTextColor color);

// Fills the widget's rectangle with rounded corners (the card and column backgrounds).
void paintRoundedFill(QWidget* widget, const QColor& fill, qreal radius);

// Takes the widget's layout away, the widgets in it deleted on a later turn, so a view can build its
// row anew (a new strip scale).
void removeLayout(QWidget* widget);

// Whether a widget sits on a dark background (its text is light): popovers opened from it follow.
bool isOnDarkBackground(const QWidget* widget);

// A plain-text label (never read as markup: summaries come from the network).
QLabel* makeJiraLabel(const QString& text, JiraTextStyle style, JiraTextColor color, QWidget* parent = nullptr,
                      QFont::Weight weight = QFont::Normal);

// `text` wrapped to `width` in at most `maxLines` lines, the last one cut with "…" when more remains;
// lines joined with "\n".
QString jiraWrappedLines(const QString& text, const QFont& font, int width, int maxLines);

// The picture "Open Jira" shows: the widget's image filling a square of `fill`, drawn at 70 % about its
// centre, clipped to a circle of `mask` across, centred in a square of `frame`.
// Drawn on a worker: nothing until it is ready (its arrival is told by platform::SymbolRenderings).
std::optional<QPixmap> jiraSiteIcon(double frame, double fill, double mask, qreal devicePixelRatio);
// The same drawing for any picture (an application's icon).
QPixmap circledIcon(const QIcon& picture, double frame, double fill, double mask, qreal devicePixelRatio);

} // namespace tessarine::widgets::team
