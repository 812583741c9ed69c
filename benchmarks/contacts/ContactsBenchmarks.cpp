// An address book of 5,000 cards: reading and sorting it for the pick sheet, and one search per
// keystroke of a typed query.
#include "platform/contacts/AddressBook.h"
#include "widgets/contacts/ContactListModel.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

using namespace tessarine;

namespace {

constexpr int kCards = 5000;

// One file of 5,000 version 3.0 cards with one to three numbers each, a third with a folded photo line.
const QString& bookFile()
{
    static QTemporaryDir dir;
    static const QString path = [] {
        const QString file = dir.path() + QStringLiteral("/book.vcf");
        QFile out(file);
        out.open(QIODevice::WriteOnly);
        const char* given[] = {"Ann", "Bob", "Chloé", "Dmitri", "Eve", "Fatima", "Goran", "Hana", "Ingrid", "José"};
        const char* family[] = {"Lee",    "Stone",  "Dupont", "Ivanov", "Smith",
                                "Haddad", "Petrov", "Sato",   "Berg",   "Núñez"};
        for (int i = 0; i < kCards; ++i) {
            QByteArray card = "BEGIN:VCARD\r\nVERSION:3.0\r\nUID:card-" + QByteArray::number(i) + "\r\n";
            card += "N:" + QByteArray(family[(i / 10) % 10]) + QByteArray::number(i) + ";" + given[i % 10] + ";;;\r\n";
            for (int n = 0; n <= i % 3; ++n)
                card += "TEL;TYPE=" + QByteArray(n == 0 ? "CELL" : "WORK") + ":+1 (555) "
                        + QByteArray::number(100 + i % 900) + "-" + QByteArray::number(1000 + (i * 7 + n) % 9000)
                        + "\r\n";
            if (i % 3 == 0)
                card += "PHOTO;ENCODING=b;TYPE=JPEG:" + QByteArray(200, 'A') + "\r\n " + QByteArray(200, 'B') + "\r\n";
            card += "END:VCARD\r\n";
            out.write(card);
        }
        return file;
    }();
    return path;
}

void BM_LoadAndSortFiveThousandCards(benchmark::State& state)
{
    const platform::AddressBook book({bookFile()});
    for (auto _ : state) {
        auto contacts = widgets::contacts::loadPickableContacts(book);
        benchmark::DoNotOptimize(contacts);
    }
}
BENCHMARK(BM_LoadAndSortFiveThousandCards)->Unit(benchmark::kMillisecond);

// Each keystroke of "ann 555 12" filters the whole list once.
void BM_SearchPerKeystroke(benchmark::State& state)
{
    const auto contacts = widgets::contacts::loadPickableContacts(platform::AddressBook({bookFile()}));
    const QString typed = QStringLiteral("ann 555 12");
    qsizetype length = 1;
    for (auto _ : state) {
        auto found = widgets::contacts::filteredContacts(*contacts, typed.left(length));
        benchmark::DoNotOptimize(found);
        length = length % typed.size() + 1;
    }
}
BENCHMARK(BM_SearchPerKeystroke)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
