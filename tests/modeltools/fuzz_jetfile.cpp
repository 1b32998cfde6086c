// libFuzzer target for the Jet model-file reader: any file must open and read table by table,
// or be refused with a JetError, and never fault. The reader takes a path, so each input is
// written to a file of this process first.

#include "modeltools/JetFile.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QString>

#include <cstddef>
#include <cstdint>

namespace
{

QString inputPath()
{
    static const QString path = QDir::temp().filePath(
        QStringLiteral("fuzz_jetfile-%1.mdb").arg(QCoreApplication::applicationPid()));
    return path;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    {
        QFile file(inputPath());
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            __builtin_trap();
        if (file.write(reinterpret_cast<const char*>(data), qint64(size)) != qint64(size))
            __builtin_trap();
    }
    try {
        const kvl::modeltools::JetFile jet(inputPath());
        for (const QString& table : jet.tables()) {
            try {
                jet.columns(table);
                jet.read(table);
            } catch (const kvl::modeltools::JetError&) {
            }
        }
    } catch (const kvl::modeltools::JetError&) {
    }
    return 0;
}
