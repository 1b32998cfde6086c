// Picture files as both surfaces load them: only regular files of bounded size, and never a
// wait on what stands under the name.

#include "render/PictureFile.h"
#include "render/PrintingSurface.h"
#include "render/QtSurface.h"
#include "tests/support/RecordingSurface.h"

#include <QTemporaryDir>
#include <QtTest>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace kvl::label;

namespace
{

std::unique_ptr<kvl::render::PrintingSurface> makeSurface(const QString& kind,
                                                          const QTemporaryDir& dir)
{
    if (kind == QLatin1String("png preview"))
        return kvl::render::QtSurface::forPng(dir.filePath(QStringLiteral("unused.png")), 300);
    return std::make_unique<RecordingSurface>();
}

} // namespace

class TestPictureFile : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        QImage logo(40, 30, QImage::Format_RGB32);
        logo.fill(Qt::darkBlue);
        QVERIFY(logo.save(m_dir.filePath(QStringLiteral("logo.png")), "PNG"));
        QCOMPARE(::mkfifo(QFile::encodeName(m_dir.filePath(QStringLiteral("fifo.png"))), 0600), 0);
        // A FIFO that has a writer: even a read that is not blocked at the opening would wait.
        QCOMPARE(::mkfifo(QFile::encodeName(m_dir.filePath(QStringLiteral("held.png"))), 0600), 0);
        m_writer = ::open(QFile::encodeName(m_dir.filePath(QStringLiteral("held.png"))), O_RDWR);
        QVERIFY(m_writer >= 0);
        // A real picture padded one byte beyond the bound, sparse so that it costs no disk;
        // a reader ignores what follows the picture's end.
        QVERIFY(QFile::copy(m_dir.filePath(QStringLiteral("logo.png")),
                            m_dir.filePath(QStringLiteral("large.png"))));
        QFile large(m_dir.filePath(QStringLiteral("large.png")));
        QVERIFY(large.resize(kvl::render::kMaxPictureFileBytes + 1));
        QVERIFY(!QImage(large.fileName()).isNull());
        QVERIFY(QDir(m_dir.path()).mkdir(QStringLiteral("folder.png")));
        QVERIFY(QFile::link(m_dir.filePath(QStringLiteral("logo.png")),
                            m_dir.filePath(QStringLiteral("link.png"))));
    }

    void cleanupTestCase()
    {
        if (m_writer >= 0)
            ::close(m_writer);
    }

    void onlyRegularFilesOfBoundedSize_data()
    {
        QTest::addColumn<QString>("surface");
        QTest::addColumn<QString>("name"); // in the test folder, or an absolute path
        QTest::addColumn<bool>("loads");
        for (const char* surface : {"png preview", "recording"}) {
            QTest::addRow("%s: picture", surface) << surface << "logo.png" << true;
            QTest::addRow("%s: link to a picture", surface) << surface << "link.png" << true;
            QTest::addRow("%s: FIFO", surface) << surface << "fifo.png" << false;
            QTest::addRow("%s: FIFO with a writer", surface) << surface << "held.png" << false;
            QTest::addRow("%s: beyond the bound", surface) << surface << "large.png" << false;
            QTest::addRow("%s: folder", surface) << surface << "folder.png" << false;
            QTest::addRow("%s: device", surface) << surface << "/dev/zero" << false;
            QTest::addRow("%s: missing", surface) << surface << "missing.png" << false;
        }
    }

    void onlyRegularFilesOfBoundedSize()
    {
        QFETCH(QString, surface);
        QFETCH(QString, name);
        QFETCH(bool, loads);
        const QString path = name.startsWith(QLatin1Char('/')) ? name : m_dir.filePath(name);
        auto paper = makeSurface(surface, m_dir);
        if (loads) {
            const kvl::render::Picture picture = paper->LoadImageFile(path);
            QCOMPARE(picture.image.size(), QSize(40, 30));
            QCOMPARE(picture.path, path);
        } else {
            QVERIFY_THROWS_EXCEPTION(kvl::render::SurfaceError, paper->LoadImageFile(path));
        }
    }

private:
    QTemporaryDir m_dir;
    int m_writer = -1;
};

QTEST_MAIN(TestPictureFile)
#include "tst_picturefile.moc"
