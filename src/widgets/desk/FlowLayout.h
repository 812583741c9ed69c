#pragma once

#include <QLayout>
#include <QList>
#include <QPoint>
#include <QSize>

#include <optional>

namespace tessarine::widgets::desk {

// Lays its items out left to right in rows that wrap at the offered width (300 when none is offered),
// each item at its own size, rows `spacing` apart. Its width is always the row width.
class FlowLayout : public QLayout {
    Q_OBJECT
public:
    struct Arrangement {
        QList<QPoint> positions;
        QSize size;
    };

    static constexpr int kDefaultRowWidth = 300;

    explicit FlowLayout(int spacing, QWidget* parent = nullptr);
    ~FlowLayout() override;

    // Where items of these sizes go for a row width (none = the default width).
    static Arrangement arrange(std::optional<int> width, const QList<QSize>& sizes, int spacing);

    void addItem(QLayoutItem* item) override;
    int count() const override { return int(m_items.size()); }
    QLayoutItem* itemAt(int index) const override { return m_items.value(index); }
    QLayoutItem* takeAt(int index) override;
    Qt::Orientations expandingDirections() const override { return {}; }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSize() const override;
    void setGeometry(const QRect& rect) override;

private:
    QList<QSize> itemSizes() const;

    int m_spacing;
    QList<QLayoutItem*> m_items;
};

} // namespace tessarine::widgets::desk
