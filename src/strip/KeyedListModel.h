#pragma once

#include <QAbstractListModel>
#include <QHash>
#include <QList>
#include <QSet>
#include <QStringList>

#include <algorithm>

#include <functional>

namespace tessarine::strip {

// The rows of a list of the user's items (tasks, notes, memos) for a list view, kept in step with the
// store by difference: a new list removes the rows whose items went, moves the rows that moved, inserts
// the new ones and reports only the rows whose item changed. A list equal to the one shown touches
// nothing, so a poll that finds nothing new costs the view nothing, and a view of thousands of items
// stays one widget.
//
// `key` names an item across lists (its identifier); `data` answers a role for an item.
template <typename Item>
class KeyedListModel : public QAbstractListModel {
public:
    using Key = std::function<QString(const Item&)>;
    using Data = std::function<QVariant(const Item&, int role)>;

    KeyedListModel(Key key, Data data, QObject* parent = nullptr)
        : QAbstractListModel(parent), m_key(std::move(key)), m_data(std::move(data))
    {
    }

    const QList<Item>& items() const { return m_items; }
    const Item& item(int row) const { return m_items.at(row); }

    int rowCount(const QModelIndex& parent = QModelIndex()) const override
    {
        return parent.isValid() ? 0 : int(m_items.size());
    }
    QVariant data(const QModelIndex& index, int role) const override
    {
        if (!index.isValid() || index.row() >= m_items.size())
            return {};
        return m_data(m_items.at(index.row()), role);
    }

    // Brings the rows to `items`: the fewest moves (the rows whose order holds stay), then the new
    // rows, then the changed ones. Items sharing a key are told apart by their order.
    void setItems(const QList<Item>& items)
    {
        if (items == m_items)
            return;
        const QStringList targetKeys = keysOf(items);
        QHash<QString, int> wanted;
        wanted.reserve(targetKeys.size());
        for (int i = 0; i < targetKeys.size(); ++i)
            wanted.insert(targetKeys.at(i), i);
        QStringList keys = keysOf(m_items);

        // Rows whose item went, last first, in runs.
        for (int row = int(keys.size()) - 1; row >= 0;) {
            if (wanted.contains(keys.at(row))) {
                --row;
                continue;
            }
            int first = row;
            while (first > 0 && !wanted.contains(keys.at(first - 1)))
                --first;
            beginRemoveRows(QModelIndex(), first, row);
            m_items.remove(first, row - first + 1);
            keys.remove(first, row - first + 1);
            endRemoveRows();
            row = first - 1;
        }
        const QSet<QString> present(keys.cbegin(), keys.cend());

        // The rows in the longest run already in the wanted order stay; the others move, in the
        // wanted order, each to just after the item that comes before it there.
        QList<int> targets(keys.size());
        for (int row = 0; row < keys.size(); ++row)
            targets[row] = wanted.value(keys.at(row));
        const QList<bool> stays = longestIncreasing(targets);
        QList<int> moving;
        for (int row = 0; row < keys.size(); ++row) {
            if (!stays.at(row))
                moving.append(targets.at(row));
        }
        std::sort(moving.begin(), moving.end());
        for (const int target : moving) {
            const int from = int(keys.indexOf(targetKeys.at(target)));
            int before = target - 1;
            while (before >= 0 && !present.contains(targetKeys.at(before)))
                --before;
            const int to = before < 0 ? 0 : int(keys.indexOf(targetKeys.at(before))) + 1;
            if (to == from || to == from + 1)
                continue;
            beginMoveRows(QModelIndex(), from, from, QModelIndex(), to);
            const int landing = to > from ? to - 1 : to;
            m_items.move(from, landing);
            keys.move(from, landing);
            endMoveRows();
        }

        // New items, in runs, where they belong: everything before them is in place by now.
        for (int i = 0; i < items.size(); ++i) {
            if (present.contains(targetKeys.at(i)))
                continue;
            int last = i;
            while (last + 1 < items.size() && !present.contains(targetKeys.at(last + 1)))
                ++last;
            beginInsertRows(QModelIndex(), i, last);
            for (int j = i; j <= last; ++j) {
                m_items.insert(j, items.at(j));
                keys.insert(j, targetKeys.at(j));
            }
            endInsertRows();
            i = last;
        }

        // Rows whose item changed, and only those.
        for (int i = 0; i < items.size(); ++i) {
            if (m_items.at(i) == items.at(i))
                continue;
            int last = i;
            while (last + 1 < items.size() && !(m_items.at(last + 1) == items.at(last + 1)))
                ++last;
            for (int j = i; j <= last; ++j)
                m_items[j] = items.at(j);
            emit dataChanged(index(i), index(last));
            i = last;
        }
    }

private:
    QStringList keysOf(const QList<Item>& items) const
    {
        QStringList keys;
        keys.reserve(items.size());
        QHash<QString, int> seen;
        for (const Item& item : items) {
            const QString key = m_key(item);
            const int twin = seen.value(key, 0);
            seen.insert(key, twin + 1);
            keys.append(twin == 0 ? key : key + QChar(0) + QString::number(twin));
        }
        return keys;
    }

    // Which entries of `values` make up one longest strictly increasing run (not necessarily
    // adjacent), found in n log n.
    static QList<bool> longestIncreasing(const QList<int>& values)
    {
        QList<int> tails; // index into values of the smallest tail of a run of each length
        QList<int> previous(values.size(), -1);
        for (int i = 0; i < values.size(); ++i) {
            const auto at = std::lower_bound(tails.begin(), tails.end(), values.at(i),
                                             [&values](int index, int value) { return values.at(index) < value; });
            const int length = int(at - tails.begin());
            previous[i] = length > 0 ? tails.at(length - 1) : -1;
            if (at == tails.end())
                tails.append(i);
            else
                *at = i;
        }
        QList<bool> member(values.size(), false);
        for (int i = tails.isEmpty() ? -1 : tails.back(); i >= 0; i = previous.at(i))
            member[i] = true;
        return member;
    }

    Key m_key;
    Data m_data;
    QList<Item> m_items;
};

} // namespace tessarine::strip
