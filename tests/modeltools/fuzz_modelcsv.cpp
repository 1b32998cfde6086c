// libFuzzer target for the model CSV reader: any file must give records or a refusal that
// names a line, and never a fault.

#include "modeltools/ModelCsv.h"
#include "modeltools/ModelFileError.h"

#include <QByteArray>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    try {
        const QList<kvl::modeltools::CsvRecord> records = kvl::modeltools::parseCsv(bytes);
        int last = 0;
        for (const kvl::modeltools::CsvRecord& record : records) {
            if (record.line <= last)
                std::abort();
            last = record.line;
        }
    } catch (const kvl::modeltools::ModelFileError&) {
    }
    return 0;
}
