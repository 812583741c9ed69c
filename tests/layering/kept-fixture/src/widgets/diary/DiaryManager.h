/*
 * Declares a diary object with a shared accessor, whose entries are read as strings and removed or
 * starred by index.
 */
#pragma once

class DiaryManager : public QObject {
    Q_OBJECT
public:
    static DiaryManager& shared();
    QStringList entries() const;
    void addEntry(const QString& text);
    void removeEntry(int index);
    void refresh();
    void starEntry(int index);

private:
    void save();
};
