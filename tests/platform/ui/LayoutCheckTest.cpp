// The layout check finds what it is there to find: a check that passes on a faulty window
// would let every window of the tables pass.
#include "support/LayoutCheck.h"

#include "report/Document.h"

#include <QDialogButtonBox>
#include <QGraphicsScene>
#include <QGraphicsTextItem>
#include <QGraphicsView>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QWidget>

#include <gtest/gtest.h>

#include <functional>

namespace {

// Each row builds its fault into a fresh window, which is shown, left to settle and then checked.
// A faulty row must give exactly one problem, so it also proves that the other checks stay quiet
// about that window.
TEST(LayoutCheckTest, FindsEachFaultOfAWindow)
{
    struct Caso
    {
        const char *nome;
        std::function<void(QWidget &)> monta;
        // Matched as a substring, so the rest of the message may be reworded without touching the
        // table.
        const char *acha; ///< part of the one fault expected; empty: none
    };
    const Caso casos[] = {
        {"sound",
         [](QWidget &w) {
             auto *l = new QLabel(QStringLiteral("Empresa"), &w);
             l->setGeometry(10, 10, 120, 24);
         },
         ""},
        {"cut label",
         [](QWidget &w) {
             auto *l = new QLabel(QStringLiteral("Limite Crédito"), &w);
             // The width of 20 is far too small for the text, while the height is the same as in
             // the sound row, so width alone makes the fault.
             l->setGeometry(10, 10, 20, 24);
         },
         "needs"},
        {"overlap",
         [](QWidget &w) {
             (new QLabel(QStringLiteral("A"), &w))->setGeometry(10, 10, 60, 24);
             (new QLabel(QStringLiteral("B"), &w))->setGeometry(40, 10, 60, 24);
         },
         "overlap"},
        {"literal mnemonic",
         [](QWidget &w) {
             (new QLabel(QStringLiteral("Perío&do"), &w))->setGeometry(10, 10, 150, 24);
         },
         "literal"},
        {"button without text",
         [](QWidget &w) { (new QPushButton(&w))->setGeometry(10, 10, 60, 24); },
         "neither text nor picture"},
        {"run together",
         [](QWidget &w) {
             auto *a = new QLabel(QStringLiteral("Empresa"), &w);
             // The label takes the exact size of its text, leaving no spare room at its right end.
             // The next label starts at right() + 1, the first free pixel: with x 10 and a width
             // of 50, right() is 59 and the neighbour starts at 60. The two touch without
             // overlapping, which keeps this row apart from the overlap one.
             a->adjustSize();
             a->move(10, 10);
             (new QLabel(QStringLiteral("Frigorífico"), &w))
                 ->setGeometry(a->geometry().right() + 1, 10, 120, a->height());
         },
         "run together"},
        {"Qt's English standard button",
         [](QWidget &w) {
             auto *c = new QDialogButtonBox(QDialogButtonBox::Yes | QDialogButtonBox::Ok, &w);
             // The texts are set by hand so that the row does not depend on the translation or
             // platform theme in force.
             c->button(QDialogButtonBox::Yes)->setText(QStringLiteral("&Yes"));
             c->button(QDialogButtonBox::Ok)->setText(QStringLiteral("OK"));
             c->setGeometry(10, 10, 300, 40);
         },
         "English"},
        {"standard button in Portuguese, a caption of its own in English",
         [](QWidget &w) {
             auto *c = new QDialogButtonBox(QDialogButtonBox::Yes, &w);
             c->button(QDialogButtonBox::Yes)->setText(QStringLiteral("&Sim"));
             // A button added by text and role is not one of the box's standard buttons, so its
             // English caption is accepted. The standard button beside it is already in
             // Portuguese, and the row expects no problem.
             c->addButton(QStringLiteral("&Cancel"), QDialogButtonBox::RejectRole);
             c->setGeometry(10, 10, 300, 40);
         },
         ""},
        {"text of a drawn scene cut short",
         [](QWidget &w) {
             auto *v = new QGraphicsView(new QGraphicsScene(&w), &w);
             v->setGeometry(10, 10, 300, 80);
             // A fixed scene rectangle, slightly smaller than the view, keeps the scene from
             // growing with its items, so the positions below do not shift.
             v->scene()->setSceneRect(0, 0, 290, 70);
             v->scene()->addText(QStringLiteral("540...."))->setPos(10, 10);
             v->scene()->addText(QStringLiteral("1.070.000.100,00"))->setPos(100, 10);
         },
         "cut short"},
        {"cut by its parent",
         [](QWidget &w) { (new QLabel(QStringLiteral("X"), &w))->setGeometry(380, 10, 60, 24); },
         "cut by"},
        {"opens wider than a laptop's screen",
         [](QWidget &w) { w.resize(1351, 100); },
         "opens at 1351x100"},
        {"opens taller than a laptop's screen",
         [](QWidget &w) { w.resize(400, 691); },
         "opens at 400x691"},
        {"as large as a laptop's screen leaves", [](QWidget &w) { w.resize(1350, 690); }, ""},
        {"maximized: takes whatever the screen has",
         [](QWidget &w) { w.setWindowState(Qt::WindowMaximized); },
         ""},
        {"its layout cannot shrink to a laptop's screen",
         [](QWidget &w) {
             auto *fila = new QHBoxLayout(&w);
             auto *largo = new QWidget(&w);
             // The layout passes this minimum on to the window, with its margins added. 1351 is
             // one more than the width of 1350 that the row before last accepts as the largest, as
             // 691 is for the height of 690.
             largo->setMinimumSize(1351, 20);
             fila->addWidget(largo);
         },
         "cannot be smaller than"},
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.nome);
        QWidget janela;
        // The size a row starts from unless it sets its own. The row cut by its parent relies on
        // it: a label at x 380 with a width of 60 ends at 440, past the edge at 400.
        janela.resize(400, 100);
        c.monta(janela);
        janela.show();
        // Geometry is read only after the layouts have done their work; before that, positions
        // could still change and give false results.
        ASSERT_TRUE(erp::test::layoutSettles(&janela));
        const QStringList problemas = erp::test::layoutProblems(&janela);
        if (*c.acha == 0) {
            EXPECT_TRUE(problemas.isEmpty()) << problemas.join(QLatin1Char('\n')).toStdString();
            continue;
        }
        // An assertion rather than an expectation, because first() needs a non-empty list. A
        // failure here ends the test, so the rows after it do not run.
        ASSERT_EQ(problemas.size(), 1) << problemas.join(QLatin1Char('\n')).toStdString();
        EXPECT_TRUE(problemas.first().contains(QString::fromLatin1(c.acha)))
            << problemas.first().toStdString();
    }
}

// The same idea for printed pages: the texts are given as drawing operations with their
// rectangles, so no window or real report is needed.
TEST(LayoutCheckTest, FindsTextsOfAPageRunTogetherOrCut)
{
    using erp::report::DrawOp;
    // One font for all rows, so whether a text fits depends on its length and its rectangle alone.
    const auto texto = [](const QString &t, const QRectF &r, int alinhamento) {
        DrawOp op;
        op.kind = DrawOp::Kind::Text;
        op.text = t;
        op.rect = r;
        op.font = QFont(QStringLiteral("Arial"), 8);
        op.textFlags = alinhamento;
        return op;
    };
    struct Caso
    {
        const char *nome;
        std::vector<DrawOp> ops;
        const char *acha;
    };
    // The gap alone does not decide. "Emissão:" ends at 60 and its value starts at 62, which is
    // accepted; "Valor Total" ends at 80 and "Div" starts at 82, the same gap of 2, and is
    // reported. The alignments matter too: right-aligned text against left-aligned text puts the
    // glyphs themselves at those edges.
    const Caso casos[] = {
        {"apart",
         {texto(QStringLiteral("R$ TOTAL"), QRectF(0, 0, 80, 14), Qt::AlignRight),
          texto(QStringLiteral("1.224.698,60"), QRectF(90, 0, 80, 14), Qt::AlignRight)},
         ""},
        {"caption into its value",
         {texto(QStringLiteral("R$ TOTAL"), QRectF(0, 0, 80, 14), Qt::AlignRight),
          texto(QStringLiteral("1.224.698,60"), QRectF(80, 0, 50, 14), Qt::AlignRight)},
         "run together"},
        {"a caption a space before its value",
         {texto(QStringLiteral("Emissão:"), QRectF(0, 0, 60, 14), Qt::AlignRight),
          texto(QStringLiteral("18/12/2026"), QRectF(62, 0, 80, 14), Qt::AlignLeft)},
         ""},
        {"headings a space apart",
         {texto(QStringLiteral("Valor Total"), QRectF(0, 0, 80, 14), Qt::AlignRight),
          texto(QStringLiteral("Div"), QRectF(82, 0, 25, 14), Qt::AlignLeft)},
         "run together"},
        {"cut by its field",
         {texto(QStringLiteral("Ordem de Entrega:"), QRectF(0, 0, 40, 14), Qt::AlignLeft)},
         "cut by its field"},
        {"past the page's edge",
         {texto(QStringLiteral("Data Embarque"), QRectF(780, 0, 200, 14), Qt::AlignLeft)},
         "page's edge"},
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.nome);
        std::vector<erp::report::Page> paginas(1);
        paginas[0].ops = c.ops;
        // The page is portrait, so the last row's text, starting at 780 with a width of 200,
        // reaches 980 and leaves the page.
        const erp::report::Document documento(QPageLayout::Portrait, paginas);
        const QStringList problemas = erp::test::printProblems(documento);
        if (*c.acha == 0) {
            EXPECT_TRUE(problemas.isEmpty()) << problemas.join(QLatin1Char('\n')).toStdString();
            continue;
        }
        // Looser than the window test: more than one problem may be reported, but the expected one
        // must come first.
        ASSERT_FALSE(problemas.isEmpty());
        EXPECT_TRUE(problemas.first().contains(QString::fromLatin1(c.acha)))
            << problemas.join(QLatin1Char('\n')).toStdString();
    }
}

} // namespace
