// The station in the operator's language: English for an English locale, Korean (its source
// texts) for a Korean one, the C locale and a locale it has no translation for. Real widgets
// on a line with its scanner on a pseudo-terminal.
#include "tools/host/HostWindow.h"
#include "tools/host/StationLanguage.h"
#include "tools/host/StationWords.h"

#include "common/ErrorCode.h"
#include "control/Korvel.h"
#include "control/Preview.h"
#include "tests/support/ExampleLine.h"
#include "tests/support/Pty.h"
#include "tests/support/TestFolder.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QRegularExpression>
#include <QTableWidget>
#include <QTimer>
#include <QtTest>

using namespace kvl;
using namespace kvl::test;

namespace
{

const QString kSerial = QStringLiteral("KM450M2612000123");

bool hasHangul(const QString& text)
{
    static const QRegularExpression hangul(QStringLiteral("[\\x{1100}-\\x{11FF}\\x{3130}-"
                                                          "\\x{318F}\\x{AC00}-\\x{D7A3}]"));
    return text.contains(hangul);
}

// Every text of window an operator sees: its title, captions, buttons, the list's headers
// and cells, each with what it is.
QStringList visibleTexts(const QWidget& window)
{
    QStringList texts{QStringLiteral("title: ") + window.windowTitle()};
    for (const QWidget* widget : window.findChildren<QWidget*>()) {
        if (!widget->isVisibleTo(&window))
            continue;
        if (const auto* label = qobject_cast<const QLabel*>(widget))
            texts << QStringLiteral("label: ") + label->text();
        else if (const auto* button = qobject_cast<const QAbstractButton*>(widget))
            texts << QStringLiteral("button: ") + button->text();
        else if (const auto* group = qobject_cast<const QGroupBox*>(widget))
            texts << QStringLiteral("group: ") + group->title();
        else if (const auto* field = qobject_cast<const QLineEdit*>(widget))
            texts << QStringLiteral("field: ") + field->placeholderText();
        if (const auto* table = qobject_cast<const QTableWidget*>(widget))
            for (int column = 0; column < table->columnCount(); ++column) {
                texts << QStringLiteral("header: ") + table->horizontalHeaderItem(column)->text();
                for (int row = 0; row < table->rowCount(); ++row)
                    texts << QStringLiteral("cell: ") + table->item(row, column)->text();
            }
    }
    return texts;
}

// The example line with its scanner on the pseudo-terminal and its journal off: the notice
// and its switch are shown too.
void makeLine(const TestFolder& folder, const QString& scanner)
{
    makeExampleLine(folder);
    QByteArray ini = readAll(folder.file(QStringLiteral("info.ini")));
    ini.replace("COM3=/dev/ttyUSB0", "COM3=" + scanner.toUtf8());
    ini.replace("[Journal]", "[JournalOld]");
    folder.write(QStringLiteral("info.ini"), ini);
}

QString stateText(const QWidget& window, const char* name)
{
    return window.findChild<QLabel*>(QString::fromLatin1(name))->text();
}

} // namespace

class TestStationLanguage : public QObject
{
    Q_OBJECT
private slots:
    void cleanup() { tools::installStationTranslation(QLocale::c()); }

    void languageOfLocale_data()
    {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<bool>("english");
        QTest::newRow("en_US.UTF-8") << "en_US.UTF-8" << true;
        QTest::newRow("en_GB") << "en_GB" << true;
        QTest::newRow("ko_KR.UTF-8") << "ko_KR.UTF-8" << false;
        // A line PC's usual locale: its operators read Korean.
        QTest::newRow("C.UTF-8") << "C.UTF-8" << false;
        QTest::newRow("POSIX") << "POSIX" << false;
        // No translation of its own: the source's Korean.
        QTest::newRow("de_DE") << "de_DE" << false;
    }
    // The window's captions, its state words and the list's row in the language chosen, and
    // in English no Korean left anywhere in it: a text missed by the translation shows.
    void languageOfLocale()
    {
        QFETCH(QString, locale);
        QFETCH(bool, english);
        QCOMPARE(tools::installStationTranslation(QLocale(locale)),
                 english ? QLocale::English : QLocale::Korean);

        Pty scanner;
        TestFolder folder;
        makeLine(folder, scanner.slavePath());
        tools::HostWindow window(folder.path());
        window.control()->setPrintingSurface(
            previewSurface(folder.file(QStringLiteral("label.png")), PreviewFormat::Png));
        const ExampleRequest request;
        window.findChild<QComboBox*>(QStringLiteral("model"))->setCurrentText(request.model);
        window.findChild<QLineEdit*>(QStringLiteral("weight"))->setText(request.weight);
        window.show();
        scanner.write(kSerial.toUtf8() + "\r\n");
        auto* labels = window.findChild<QTableWidget*>(QStringLiteral("labels"));
        QTRY_COMPARE_WITH_TIMEOUT(labels->rowCount(), 1, 10000);
        // The model store's answer comes from a worker.
        QTRY_VERIFY_WITH_TIMEOUT(stateText(window, "storeState").contains(QLatin1Char(':')), 10000);

        const auto expect = [english](const char* en, const char* ko) {
            return english ? QString::fromUtf8(en) : QString::fromUtf8(ko);
        };
        QCOMPARE(window.windowTitle(), expect("KvlLabel Label Station", "KvlLabel 라벨 스테이션"));
        QCOMPARE(window.findChild<QPushButton*>(QStringLiteral("reprint"))->text(),
                 expect("Reprint", "재인쇄"));
        QCOMPARE(window.findChild<QPushButton*>(QStringLiteral("journalOn"))->text(),
                 expect("Turn journal on", "기록 켜기"));
        QCOMPARE(labels->horizontalHeaderItem(1)->text(), expect("Serial number", "제조번호"));
        QCOMPARE(labels->item(0, 3)->text(), expect("OK", "정상"));
        QCOMPARE(stateText(window, "scannerState"), expect("Connected", "연결됨"));
        QCOMPARE(stateText(window, "printerState"), expect("Status not checked (STATUS_CHK=False)",
                                                           "상태 확인 안 함 (STATUS_CHK=False)"));
        QCOMPARE(stateText(window, "storeState"),
                 expect("File Korvel_DB.mdb: Reachable", "파일 Korvel_DB.mdb: 응답함"));
        QVERIFY2(stateText(window, "counts")
                     .startsWith(expect("Today: 1 OK / 0 failed", "오늘: 정상 1 / 실패 0")),
                 qPrintable(stateText(window, "counts")));
        // The control's codes in words, a condition list among them.
        QCOMPARE(tools::codeWords(QStringLiteral("5,8")),
                 expect("Out of paper, Print head open", "용지 없음, 헤드 열림"));
        QCOMPARE(tools::codeWords(codeText(ErrorCode::DatabaseMissing)),
                 expect("Model database file missing", "모델 데이터베이스 파일 없음"));

        const QStringList texts = visibleTexts(window);
        QVERIFY(texts.size() > 20);
        QStringList korean;
        for (const QString& text : texts)
            if (hasHangul(text))
                korean << text;
        if (english)
            QVERIFY2(korean.isEmpty(), qPrintable(korean.join(QLatin1Char('\n'))));
        else
            QVERIFY(korean.size() > 15);
    }

    // The question before a serial is printed again, with its buttons, in the language chosen.
    void repeatQuestionInLanguage_data()
    {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QString>("yes");
        QTest::addColumn<QString>("no");
        QTest::newRow("en_US") << "en_US"
                               << "Yes"
                               << "No";
        QTest::newRow("ko_KR") << "ko_KR"
                               << "예"
                               << "아니요";
        QTest::newRow("C") << "C"
                           << "예"
                           << "아니요";
    }
    void repeatQuestionInLanguage()
    {
        QFETCH(QString, locale);
        QFETCH(QString, yes);
        QFETCH(QString, no);
        tools::installStationTranslation(QLocale(locale));
        Pty scanner;
        TestFolder folder;
        makeLine(folder, scanner.slavePath());
        // The journal on: the station knows the serials it printed.
        QByteArray ini = readAll(folder.file(QStringLiteral("info.ini")));
        ini.replace("[JournalOld]", "[Journal]");
        folder.write(QStringLiteral("info.ini"), ini);
        tools::HostWindow window(folder.path());
        window.control()->setPrintingSurface(
            previewSurface(folder.file(QStringLiteral("label.png")), PreviewFormat::Png));
        window.findChild<QComboBox*>(QStringLiteral("model"))
            ->setCurrentText(ExampleRequest().model);
        window.show();
        window.printSerial(kSerial);

        QString question;
        QStringList buttons;
        QTimer answer;
        connect(&answer, &QTimer::timeout, [&] {
            for (QWidget* widget : QApplication::topLevelWidgets()) {
                auto* box = qobject_cast<QMessageBox*>(widget);
                if (!box || !box->isVisible())
                    continue;
                question = box->text();
                buttons = {box->button(QMessageBox::Yes)->text(),
                           box->button(QMessageBox::No)->text()};
                box->button(QMessageBox::No)->click();
            }
        });
        answer.start(50);
        window.printSerial(kSerial);
        QCOMPARE(buttons, QStringList({yes, no}));
        QVERIFY(question.contains(kSerial));
        QCOMPARE(hasHangul(question), yes != QLatin1String("Yes"));
    }

    // Qt's own words (a message box's OK) follow the station's language where the system has
    // Qt's translations.
    void qtWordsFollow()
    {
        tools::installStationTranslation(QLocale(QStringLiteral("ko_KR")));
        QCOMPARE(QCoreApplication::translate("QPlatformTheme", "OK"), QStringLiteral("확인"));
        tools::installStationTranslation(QLocale(QStringLiteral("C")));
        QCOMPARE(QCoreApplication::translate("QPlatformTheme", "OK"), QStringLiteral("확인"));
        tools::installStationTranslation(QLocale(QStringLiteral("en_US")));
        QCOMPARE(QCoreApplication::translate("QPlatformTheme", "OK"), QStringLiteral("OK"));
    }
};

QTEST_MAIN(TestStationLanguage)
#include "tst_station_language.moc"
