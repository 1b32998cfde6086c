#pragma once

#include "render/PrintingSurface.h"

#include <QList>
#include <QRectF>
#include <QString>
#include <QStringList>

namespace kvl::label
{

// A printing surface that draws nothing and records every setting and call as one text line,
// for checking what a label job does: "FontBold=true", "CurrentX=100", "PrintText=ABC",
// "PrintNumber=3", "DrawLine=100,150,5170,150,0", "LoadImageFile=/path/logo.png",
// "DrawPicture=/path/logo.png,250,250,1000,1000", "BeginDocument", "EndDocument".
// Pictures are really loaded, so a missing or unreadable file fails as it would on paper; the
// interface refuses the same values as on every surface, and such a call is not recorded.
class RecordingSurface : public render::PrintingSurface
{
public:
    struct State {
        qint16 copies = 1;
        qint16 printQuality = 0;
        qint16 drawWidth = 1;
        QString fontName;
        float fontSize = 0;
        bool fontBold = false;
        bool fontItalic = false;
        bool fontStrikethru = false;
        bool fontUnderline = false;
        qint32 fillColor = 0;
        float currentX = 0;
        float currentY = 0;
    };

    // One drawing call of a document, with the settings in force when it was made. The area is
    // the rectangle of a picture, the two end points of a line, or the empty rectangle at
    // (CurrentX, CurrentY) where a text begins.
    struct Drawing {
        QString call;
        State state;
        QRectF area;
    };

    // Every setting and call so far, one line each, in order. A call that failOn made fail is
    // not recorded.
    const QStringList& log() const { return m_log; }
    void clearLog() { m_log.clear(); }

    // The next call whose log line would start with prefix throws SurfaceError instead of
    // taking effect, once.
    void failOn(const QString& prefix) { m_failPrefix = prefix; }

    const State& state() const { return m_state; }
    bool documentOpen() const { return m_open; }
    // Drawings of the open document, or of the last one when none is open.
    const QList<Drawing>& drawings() const { return m_drawings; }
    // Documents that were ended (sent), each as its drawings, with the copy count at the end.
    struct EndedDocument {
        QList<Drawing> drawings;
        qint16 copies = 1;
    };
    const QList<EndedDocument>& endedDocuments() const { return m_ended; }
    // Unfinished documents thrown away by a following BeginDocument.
    int discardedDocuments() const { return m_discarded; }

    void setPrintQuality(qint16 quality) override;
    void setFontName(const QString& name) override;
    void setFontBold(bool on) override;
    void setFontItalic(bool on) override;
    void setFontStrikethru(bool on) override;
    void setFontUnderline(bool on) override;
    void setFillColor(qint32 colour) override;

    void BeginDocument() override;
    void PrintText(const QString& text) override;
    void PrintNumber(qint16 number) override;
    render::Picture LoadImageFile(const QString& path) override;
    void EndDocument() override;

    // Shortest text that reads back as the same single-precision number ("10.5", "100").
    static QString formatNumber(float value);

protected:
    void doSetCopies(qint16 copies) override;
    void doSetDrawWidth(qint16 pixels) override;
    void doSetFontSize(float points) override;
    void doSetCurrentX(float twips) override;
    void doSetCurrentY(float twips) override;
    void doDrawLine(float x1, float y1, float x2, float y2, qint32 colour) override;
    void doDrawPicture(const render::Picture& picture, float x, float y, float width,
                       float height) override;

private:
    // Throws when this call is the one to fail, or when it needs a document and none is open.
    void enter(const QString& line, bool needsDocument = false);
    void draw(const QString& line, const QRectF& area);

    QStringList m_log;
    QString m_failPrefix;
    State m_state;
    bool m_open = false;
    QList<Drawing> m_drawings;
    QList<EndedDocument> m_ended;
    int m_discarded = 0;
};

} // namespace kvl::label
