/*
 * Asks the library's control for one label with an empty temporary folder as its set path, and
 * exits with 0 only when the answer and the reported error numbers, in their order, are the
 * expected ones.
 */
#include <Korvel.h>

#include <QApplication>
#include <QTemporaryDir>

#include <cstdio>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QTemporaryDir folder;
    kvl::Korvel control;
    QString reported;
    // Error numbers are gathered in the order they are reported.
    QObject::connect(&control, &kvl::Korvel::OnErrNumber,
                     [&reported](QString& code) { reported += code + QLatin1Char(' '); });
    control.setSetPath(folder.path());
    QString model = QStringLiteral("KM-450M-144H"), serial, glass, weight;
    qint16 qty = 1;
    const QString answer = control.GetLabel(model, serial, qty, glass, weight);
    std::printf("%s|%s\n", qPrintable(answer), qPrintable(reported.trimmed()));
    // No info.ini (13 from the scanner line) and no database (11): "NG".
    return answer == QLatin1String("NG") && reported == QLatin1String("13 11 ") ? 0 : 1;
}
