#pragma once

#include "strip/HoverKeptView.h"

#include <QAbstractListModel>
#include <QListView>
#include <QString>
#include <QStringList>

namespace tessarine::widgets::git {

// The names a picker column offers and which one is the current one.
class GitPickerModel : public QAbstractListModel {
    Q_OBJECT
public:
    using QAbstractListModel::QAbstractListModel;

    // Replaces the rows; `checked` is the current one's row (-1: none).
    void setEntries(const QStringList& titles, int checked);
    void setChecked(int row);
    int checkedRow() const { return m_checked; }
    const QStringList& titles() const { return m_titles; }

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;

private:
    QStringList m_titles;
    int m_checked = -1;
};

// One column of the repository and branch picker: a name a row, truncated in the middle, with a check
// mark and a light background on the current one. Rows are drawn only where they are on screen, so a
// column of thousands of branches opens as fast as one of three. A click or Return on a row picks it.
class GitPickerList : public strip::HoverKeptView<QListView> {
    Q_OBJECT
public:
    // The gap between two rows and the margin above the first and below the last.
    static constexpr int kRowSpacing = 6;
    static constexpr int kEdgeMargin = 2;

    explicit GitPickerList(QWidget* parent = nullptr);

    void setEntries(const QStringList& titles, int checked) { m_model.setEntries(titles, checked); }
    GitPickerModel& pickerModel() { return m_model; }
    const GitPickerModel& pickerModel() const { return m_model; }
    int count() const { return m_model.rowCount(); }
    // Where a row is drawn, in the viewport (tests click there).
    QRect rowRect(int row) const;

signals:
    void picked(int row);

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    GitPickerModel m_model;
};

} // namespace tessarine::widgets::git
