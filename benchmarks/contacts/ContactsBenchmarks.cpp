// An address book of 5,000 cards: reading and sorting it for the pick sheet, and one search per
// keystroke of a typed query. An export of 2,500 cards with photos (24 MB): a favourite's pick, which
// reads its card again, once the book's file has been parsed.
#include "platform/contacts/AddressBook.h"
#include "widgets/contacts/ContactListModel.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>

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
        // A book changed since its last read is parsed again: each round reads it as a new one.
        state.PauseTiming();
        QFile touched(bookFile());
        touched.open(QIODevice::ReadWrite);
        touched.setFileTime(QDateTime::currentDateTime(), QFileDevice::FileModificationTime);
        touched.close();
        state.ResumeTiming();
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

// 2,500 cards, each with a photo of about 9.6 KB in Base64, as a phone's export writes them.
const QString& photoBookFile()
{
    static QTemporaryDir dir;
    static const QString path = [] {
        const QString file = dir.path() + QStringLiteral("/photos.vcf");
        QFile out(file);
        out.open(QIODevice::WriteOnly);
        const QByteArray photo = QByteArray(7200, 'p').toBase64();
        for (int i = 0; i < 2500; ++i) {
            QByteArray card = "BEGIN:VCARD\r\nVERSION:3.0\r\nUID:photo-" + QByteArray::number(i) + "\r\n";
            card += "N:Family" + QByteArray::number(i) + ";Given;;;\r\nTEL;TYPE=CELL:+1 555 " + QByteArray::number(i)
                    + "\r\nPHOTO;ENCODING=b;TYPE=JPEG:";
            for (qsizetype at = 0; at < photo.size(); at += 74)
                card += (at == 0 ? QByteArray() : QByteArray("\r\n ")) + photo.mid(at, 74);
            card += "\r\nEND:VCARD\r\n";
            out.write(card);
        }
        return file;
    }();
    return path;
}

// What a pick cost while every pick parsed the whole book again: the file changed before each read.
void BM_ReadTwentyFourMegabytesOfCardsAfresh(benchmark::State& state)
{
    const platform::AddressBook book({photoBookFile()});
    for (auto _ : state) {
        state.PauseTiming();
        QFile touched(photoBookFile());
        touched.open(QIODevice::ReadWrite);
        touched.setFileTime(QDateTime::currentDateTime(), QFileDevice::FileModificationTime);
        touched.close();
        state.ResumeTiming();
        auto contact = book.contact(QStringLiteral("photo-1234"));
        benchmark::DoNotOptimize(contact);
    }
}
BENCHMARK(BM_ReadTwentyFourMegabytesOfCardsAfresh)->Unit(benchmark::kMillisecond);

// A pick reads the picked card again from the book (on a worker): after the first, from the cards
// parsed once, while the file stays as it was.
void BM_PickFromTwentyFourMegabytesOfCards(benchmark::State& state)
{
    const platform::AddressBook book({photoBookFile()});
    // The book keeps the cards of a file only once it has been still for a moment.
    QThread::sleep(3);
    benchmark::DoNotOptimize(book.contact(QStringLiteral("photo-0"))); // the first read parses
    int i = 0;
    for (auto _ : state) {
        auto contact = book.contact(QStringLiteral("photo-%1").arg(i));
        benchmark::DoNotOptimize(contact);
        i = (i + 997) % 2500;
    }
}
BENCHMARK(BM_PickFromTwentyFourMegabytesOfCards)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
