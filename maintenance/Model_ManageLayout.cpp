// The controls of the model window, their order and the resize rule.
#include "maintenance/Model_Manage.h"

#include "maintenance/ResizeRule.h"
#include "maintenance/Twips.h"

#include <QComboBox>
#include <QFont>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QWindow>

#include <xcb/xcb.h>

#include <limits>

namespace kvl::maintenance
{

namespace
{

QFont windowFont(const QString& face, qreal points)
{
    QFont font(face);
    font.setPointSizeF(points);
    font.setWeight(QFont::Bold);
    return font;
}

QFont g9()
{
    return windowFont(QStringLiteral("굴림"), 9.0);
}

QFont g975()
{
    return windowFont(QStringLiteral("굴림"), 9.75);
}

QFont a975()
{
    return windowFont(QStringLiteral("Arial"), 9.75);
}

void place(QWidget* widget, int left, int top, int width, int height)
{
    widget->setGeometry(toPixels(float(left)), toPixels(float(top)), toPixels(float(width)),
                        toPixels(float(height)));
}

QGroupBox* frame(QWidget* parent, const char* name)
{
    auto* box = new QGroupBox(parent);
    box->setObjectName(QLatin1String(name));
    return box;
}

QPushButton* button(QWidget* parent, const QString& name, const QString& caption, const QFont& font)
{
    auto* b = new QPushButton(caption, parent);
    b->setObjectName(name);
    b->setFont(font);
    // Return in a box or the chooser must not press any button of this window.
    b->setAutoDefault(false);
    b->setDefault(false);
    return b;
}

// An operator's text is never cut short by the box.
void allowAnyLength(QLineEdit* edit)
{
    edit->setMaxLength(std::numeric_limits<int>::max());
}

const char* const LabelCaptions[] = {
    "Model :",
    "Max Power (PMAX) :",
    "Voltage at Pmax (Vmp) :",
    "Current at Pmax (Imp) :",
    "Open Circuit Voltage (Voc) :",
    "Short Circuit Current (Isc) :",
    "Max system Voltage :",
    "Text Line :",
    "Weight :",
};

} // namespace

void Model_Manage::createControls()
{
    // "굴림" is not installed on this platform; its Korean stand-in keeps every glyph in one
    // face.
    if (QFont::substitutes(QStringLiteral("굴림")).isEmpty())
        QFont::insertSubstitution(QStringLiteral("굴림"), QStringLiteral("NanumGothic"));

    setWindowTitle(QStringLiteral("모델관리"));
    setWindowFlag(Qt::WindowMaximizeButtonHint, true);
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    resize(toPixels(9570), toPixels(8400));

    m_frame1 = frame(this, "Frame1");
    place(m_frame1, 60, 90, 9435, 8235);

    // Created from back to front, so that the stacking comes out as intended.
    m_shape1 = new QFrame(m_frame1);
    m_shape1->setObjectName(QStringLiteral("Shape1"));
    m_shape1->setFrameShape(QFrame::Box);
    m_shape1->setAttribute(Qt::WA_TransparentForMouseEvents);
    place(m_shape1, 150, 240, 9135, 2805);

    for (int k = 0; k < Fields; ++k) {
        auto* label = new QLabel(QLatin1String(LabelCaptions[k]), m_frame1);
        label->setObjectName(QStringLiteral("Label1_%1").arg(k));
        label->setFont(a975());
        place(label, 210, 300 + 300 * k, 2655, 285);
        m_label1[k] = label;
    }

    m_frame3 = frame(m_frame1, "Frame3");
    place(m_frame3, 4800, 7050, 4485, 525);
    m_combo1 = new QComboBox(m_frame3);
    m_combo1->setObjectName(QStringLiteral("Combo1"));
    m_combo1->setFont(g9());
    m_combo1->setEditable(true);
    // The chooser's list holds the field names only; typed text is neither added to it nor
    // completed from it.
    m_combo1->setInsertPolicy(QComboBox::NoInsert);
    m_combo1->setCompleter(nullptr);
    allowAnyLength(m_combo1->lineEdit());
    place(m_combo1, 60, 150, 1575, 300);
    m_text2 = new QLineEdit(m_frame3);
    m_text2->setObjectName(QStringLiteral("Text2"));
    m_text2->setFont(g9());
    allowAnyLength(m_text2);
    place(m_text2, 1680, 150, 2115, 285);
    m_command4 = button(m_frame3, QStringLiteral("Command4"), QStringLiteral("검 색"), g9());
    place(m_command4, 3780, 150, 645, 315);

    for (int k = 0; k < Fields; ++k) {
        auto* box = new QLineEdit(m_frame1);
        box->setObjectName(QStringLiteral("Text1_%1").arg(k));
        box->setFont(g9());
        box->setReadOnly(true);
        allowAnyLength(box);
        place(box, 2970, 300 + 300 * k, 6225, 285);
        m_text1[k] = box;
    }

    m_command3 =
        button(m_frame1, QStringLiteral("Command3"), QStringLiteral("모 델 선 택"), g975());
    place(m_command3, 3030, 7740, 3555, 405);

    m_frame4 = frame(m_frame1, "Frame4");
    place(m_frame4, 150, 7050, 4635, 525);
    const struct {
        int index;
        const char* caption;
        int left;
    } modeButtons[] = {
        {2, "삭 제", 3540}, {1, "수 정", 1260}, {0, "추 가", 150}, {3, "새로고침", 2400}};
    for (const auto& m : modeButtons) {
        auto* b = button(m_frame4, QStringLiteral("Command2_%1").arg(m.index),
                         QString::fromUtf8(m.caption), g9());
        place(b, m.left, 150, 945, 315);
        m_command2[m.index] = b;
    }

    m_frame2 = frame(m_frame1, "Frame2");
    place(m_frame2, 150, 7050, 4635, 525);
    m_command1[0] = button(m_frame2, QStringLiteral("Command1_0"), QStringLiteral("확 인"), g975());
    place(m_command1[0], 750, 150, 1125, 315);
    m_command1[1] = button(m_frame2, QStringLiteral("Command1_1"), QStringLiteral("취 소"), g975());
    place(m_command1[1], 2760, 150, 1125, 315);
    m_frame2->hide();

    m_grid = new FlexGrid(m_frame1);
    m_grid->setObjectName(QStringLiteral("MSHFlexGrid1"));
    m_grid->setFont(g9());
    place(m_grid, 150, 3090, 9135, 4035);

    setStackingOrder();
    setTabOrder();
    m_text1[0]->setFocus();
}

void Model_Manage::setStackingOrder()
{
    // Back to front: each raise() puts the control in front of those raised before it.
    m_shape1->raise();
    for (QLabel* label : m_label1)
        label->raise();
    m_frame3->raise();
    for (QLineEdit* box : m_text1)
        box->raise();
    m_command3->raise();
    m_frame4->raise();
    m_frame2->raise();
    m_grid->raise();
}

void Model_Manage::setTabOrder()
{
    QList<QWidget*> order;
    for (QLineEdit* box : m_text1)
        order << box;
    order << m_grid << m_command3 << m_command1[0] << m_command1[1] << m_command2[2]
          << m_command2[1] << m_command2[0] << m_command2[3] << m_combo1 << m_text2 << m_command4;
    for (qsizetype i = 1; i < order.size(); ++i)
        QWidget::setTabOrder(order.at(i - 1), order.at(i));
}

void Model_Manage::Form_Resize()
{
    // W and H are the outer size, frame and title bar included.
    const QSize outer = outerSize();
    m_lastOuterSize = outer;
    const std::optional<ResizedLayout> l =
        resizeLayout(toTwips(outer.width()), toTwips(outer.height()));
    if (!l)
        return;
    m_frame1->resize(toPixels(l->frame1Width), toPixels(l->frame1Height));
    m_grid->resize(toPixels(l->gridWidth), m_grid->height());
    m_shape1->resize(toPixels(l->shapeWidth), m_shape1->height());
    for (QLineEdit* box : m_text1)
        box->resize(toPixels(l->textWidth), box->height());
    m_frame3->move(toPixels(l->frame3Left), m_frame3->y());
    m_frame1->move(toPixels(l->frame1Left), toPixels(l->frame1Top));
}

void Model_Manage::resizeEvent(QResizeEvent* event)
{
    QDialog::resizeEvent(event);
    Form_Resize();
}

QSize Model_Manage::outerSize() const
{
    // The platform window's frame is current; the widget's copy of it is refreshed only by a
    // move or a resize of the inside.
    if (const QWindow* window = windowHandle())
        return window->frameGeometry().size();
    return frameGeometry().size();
}

void Model_Manage::followFrame()
{
    if (outerSize() != m_lastOuterSize)
        Form_Resize();
}

void Model_Manage::moveEvent(QMoveEvent* event)
{
    QDialog::moveEvent(event);
    followFrame();
}

void Model_Manage::changeEvent(QEvent* event)
{
    QDialog::changeEvent(event);
    // A window manager puts its frame around the window after the first display and makes it
    // known by the first activation; the inside keeps its size, so no resize follows.
    if (event->type() == QEvent::ActivationChange)
        followFrame();
}

bool Model_Manage::nativeEvent(const QByteArray& eventType, void* message, qintptr* result)
{
    // The window manager changes the frame later (decorations taken off or given back) by a
    // property of the window, again without a resize of the inside. The platform notes the
    // new frame only after this event, so the check runs after it.
    if (eventType == "xcb_generic_event_t") {
        const auto* event = static_cast<const xcb_generic_event_t*>(message);
        if ((event->response_type & 0x7f) == XCB_PROPERTY_NOTIFY)
            QMetaObject::invokeMethod(this, &Model_Manage::followFrame, Qt::QueuedConnection);
    }
    return QDialog::nativeEvent(eventType, message, result);
}

void Model_Manage::keyPressEvent(QKeyEvent* event)
{
    // The window closes through its close box or a model selection only.
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

} // namespace kvl::maintenance
