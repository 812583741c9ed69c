#pragma once

#include <QFont>
#include <QString>
#include <QWidget>

#include <optional>

namespace tessarine::strip {

// The eights that size a time text: split at ":" (empty pieces dropped), no piece gives "88:88", two
// pieces give as many eights as the first has (at least one) and ":88", three pieces the same and
// ":88:88", any other count between four and ten eights after the text's length.
QString menuBarTimeTemplate(const QString& text);

// A time text on the strip whose width depends only on its template (filled with the font's widest
// digit), so a running clock keeps its place while its digits change and never loses a digit's edge.
// Drawn leading-aligned in the label colour of its palette.
class MenuBarTimeText : public QWidget {
    Q_OBJECT
public:
    explicit MenuBarTimeText(const QString& text = {}, QWidget* parent = nullptr);

    QString text() const { return m_text; }
    void setText(const QString& text);
    QString templateText() const { return menuBarTimeTemplate(m_text); }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    // What a running clock measures at each tick, kept: the template's reach in the widest digit
    // depends only on the font and the template, and the text's on the font and the text.
    struct Reach {
        QFont font;
        int dpi = 0;
        QString text;
        double reach = 0;
        double leftOverhang = 0;
    };
    const Reach& templateReach() const;
    const Reach& textReach() const;
    bool measuredAlike(const std::optional<Reach>& kept, const QString& text) const;

    QString m_text;
    mutable std::optional<Reach> m_templateReach;
    mutable std::optional<Reach> m_textReach;
};

} // namespace tessarine::strip
