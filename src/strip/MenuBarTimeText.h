#pragma once

#include <QString>
#include <QWidget>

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
    QString m_text;
};

} // namespace tessarine::strip
