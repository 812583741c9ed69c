// The vCard reader under mutated input. Built with -fsanitize=fuzzer (and TESSARINE_LIBFUZZER defined)
// it is a libFuzzer target; otherwise its own main runs a fixed number of seeded mutations of the
// fixture files, so every test pass runs it.
#include "platform/contacts/VCardReader.h"

#include <QByteArray>
#include <QDirIterator>
#include <QFile>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <random>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const QList<tessarine::platform::Contact> contacts =
        tessarine::platform::readVCards(bytes, QStringLiteral("fuzz.vcf"));
    for (const auto& contact : contacts) {
        // Every card read has an identifier, whatever else it lacks.
        if (contact.identifier.isEmpty())
            std::abort();
    }
    return 0;
}

#ifndef TESSARINE_LIBFUZZER
namespace {

// Pieces of the format that reach the reader's special cases when spliced in anywhere.
const QByteArray kTokens[] = {
    "\r\n ",
    "\r\n\t",
    "=\r\n",
    "=C3=",
    "=ZZ",
    ";ENCODING=QUOTED-PRINTABLE",
    ";CHARSET=ISO-8859-1",
    ";CHARSET=bogus",
    "BEGIN:VCARD\r\n",
    "END:VCARD\r\n",
    "AGENT:",
    "item1.",
    "X-ABLabel:_$!<Mobile>!$_\r\n",
    "TEL;TYPE=\"cell,voice\":",
    "tel:%2B1;ext=",
    "PHOTO:data:image/png;base64,",
    "PHOTO;ENCODING=b:",
    "N:\\;\\,\\n;",
    ":",
    ";",
    "\"",
    "\\",
    "\x00",
    "\xff\xfe",
    "\xf0\x9f\x98",
};

QByteArray mutate(QByteArray input, std::mt19937& random)
{
    std::uniform_int_distribution<int> kind(0, 4);
    const int steps = 1 + static_cast<int>(random() % 8);
    for (int i = 0; i < steps; ++i) {
        const qsizetype at = input.isEmpty() ? 0 : static_cast<qsizetype>(random() % input.size());
        switch (kind(random)) {
        case 0:
            if (!input.isEmpty())
                input[at] = static_cast<char>(random() & 0xff);
            break;
        case 1:
            input.insert(at, kTokens[random() % std::size(kTokens)]);
            break;
        case 2:
            input.truncate(at);
            break;
        case 3:
            input.remove(at, static_cast<qsizetype>(random() % 16));
            break;
        default:
            input.insert(at, input.mid(static_cast<qsizetype>(random() % (input.size() + 1)), 64));
            break;
        }
    }
    return input;
}

} // namespace

int main(int argc, char** argv)
{
    const long iterations = argc > 1 ? std::strtol(argv[1], nullptr, 10) : 2000;
    QList<QByteArray> seeds;
    QDirIterator it(QStringLiteral(TESSARINE_TEST_DATA_DIR "/contacts"), {QStringLiteral("*.vcf")}, QDir::Files,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        QFile file(it.next());
        if (file.open(QIODevice::ReadOnly))
            seeds.append(file.readAll());
    }
    if (seeds.isEmpty()) {
        std::fprintf(stderr, "no seed files found\n");
        return 1;
    }
    std::mt19937 random(20261214);
    for (long i = 0; i < iterations; ++i) {
        const QByteArray input = mutate(seeds[static_cast<qsizetype>(i) % seeds.size()], random);
        LLVMFuzzerTestOneInput(reinterpret_cast<const uint8_t*>(input.constData()), static_cast<size_t>(input.size()));
    }
    std::printf("%ld mutated inputs read cleanly\n", iterations);
    return 0;
}
#endif
