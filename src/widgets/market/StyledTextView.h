#pragma once

#include "strip/StripItemActions.h"
#include "widgets/market/MarketStyle.h"

#include <QWidget>

namespace tessarine::widgets::market {

// Shows one styled text on one line, cut at its end when narrower than the text.
class StyledTextView : public QWidget, public strip::PaintedText {
    Q_OBJECT
public:
    explicit StyledTextView(QWidget* parent = nullptr);
    void setStyledText(StyledText text);
    QString text() const { return m_text.plainText(); }
    QString paintedText() const override { return text(); }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    StyledText m_text;
};

// A view of `text` in one font and tone: a label of the pages that follows their light or dark palette.
StyledTextView* styledLabel(const QString& text, const QFont& font, Tone tone, QWidget* parent);

} // namespace tessarine::widgets::market
