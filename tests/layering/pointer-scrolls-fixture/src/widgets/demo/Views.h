#pragma once

#include "strip/HoverKeptView.h"

#include <QListView>
#include <QTreeWidget>

namespace demo {

class Rows : public QListView {
    Q_OBJECT
};

class Tree final : public QTreeWidget {};

class Both : public QObject, public QTableView {};

// Kept hover: not named.
class Kept : public strip::HoverKeptView<QListView> {};

inline void make(QWidget* parent)
{
    auto* list = new QListView(parent);
    QTreeView tree;
    auto* kept = new strip::HoverKeptView<QListView>(parent);
    // A QListView in a comment is not a place.
    const char* text = "new QListView(parent)";
}

} // namespace demo
