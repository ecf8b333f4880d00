/*
 * Prints orders through the real order list and its print dialog, then checks the printed text.
 * Each test seeds orders, opens the list on one of them, marks others where the case needs it, and
 * presses the print button; handlers registered beforehand act as the user in the dialog and in
 * the preview. A handler must be registered before the click that opens its window, since that
 * click returns only when the window is done. Graphical layouts are read from the preview's
 * document, the matrix one mainly from the bytes left in a device file or given to a fake lp. The
 * chosen orders reach the print query as rows of nuvra.clausula_in under key 2, which some tests
 * count, fill or clear themselves.
 */
#include "PedidoFixture.h"

#include "Rotinas.h"
#include "core/Error.h"
#include "db/Query.h"
#include "forms/BaseForms.h"
#include "forms/RadioGroup.h"
#include "forms/U_Preview.h"
#include "orders/PedidoImpressaoSql.h"
#include "orders/U_DigitacaoPedido.h"
#include "orders/U_DigitacaoPedidoParametroRelatorio.h"
#include "report/Document.h"
#include "report/ReportPreview.h"
#include "support/LayoutCheck.h"
#include "ui/Grid.h"

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>

using erp::Value;
using erp::ui::Result;

namespace erp::test {
namespace {

/// Orders of the test's company printed from the order list through the print dialog; what the
/// preview shows is read back as its pages' texts.
class ImpressaoPedidoTest : public PedidoTest
{
protected:
    /// The list over every order of the company (as the scenario's user), on `atual`.
    TF_DigitacaoPedido &listaDosPedidos(qint64 atual)
    {
        // Reopens the list's query with its other filters at zero or null, so that the company is
        // what narrows it and an order is not lost to a date, region or team left over from
        // opening the form.
        TF_DigitacaoPedido &l = abreLista();
        db::Query &q = *l.MainTable;
        // The query is closed before its parameters change, so the open below reads the rows with
        // the whole new set at once.
        q.close();
        q.setParam(QStringLiteral("SOMENTE_AGUARDANDO_LIBERACAO"), Value(0));
        q.setParam(QStringLiteral("REGIAO_VENDA"), Value(0));
        q.setParam(QStringLiteral("CODIGO_EQUIPE_VENDA"), Value(0));
        q.setParam(QStringLiteral("DATA"), Value());
        q.setParam(QStringLiteral("DATA_FINAL"), Value());
        q.setParam(QStringLiteral("CONSULTA"), Value(0));
        q.setParam(QStringLiteral("CODIGO_EMPRESA"), Value(c->empresa));
        q.open();
        // The row found here is the one the print command falls back on when no order is marked.
        EXPECT_TRUE(q.locate(QStringLiteral("SEQUENCIAL_PEDIDO"), {Value(atual)}));
        return l;
    }

    /// Marks the orders for printing, as the grid's check box does.
    void marca(TF_DigitacaoPedido &l, const QList<qint64> &pedidos)
    {
        // Each order is located before it is edited, so the current row ends on the last order
        // marked and not on the one the list was opened on. A failed ASSERT here leaves only this
        // helper; the calling test goes on.
        for (const qint64 p : pedidos) {
            ASSERT_TRUE(l.MainTable->locate(QStringLiteral("SEQUENCIAL_PEDIDO"), {Value(p)}));
            l.MainTable->edit();
            l.MainTable->fieldByName(QStringLiteral("SELECIONA")).setValue(Value(1));
            l.MainTable->post();
        }
    }

    /// Runs the list's print command; in the dialog `escolhe` sets the choices, then "&Visualiza"
    /// runs and the preview's document is kept.
    void imprime(TF_DigitacaoPedido &l,
                 const std::function<void(TF_DigitacaoPedidoParametroRelatorio &)> &escolhe = {})
    {
        // Cleared first, so that a run in which no preview opens leaves a document without pages
        // and not the pages of the run before.
        documento = {};
        m_dialogs.onModal(QStringLiteral("F_DigitacaoPedidoParametroRelatorio"), [&](QWidget *w) {
            auto &d = *static_cast<TF_DigitacaoPedidoParametroRelatorio *>(w);
            if (escolhe)
                escolhe(d);
            // Registered from inside the dialog's handler, ahead of the click on "&Visualiza" that
            // opens the preview.
            m_dialogs.onModal(QStringLiteral("F_Preview"), [this](QWidget *p) {
                // The document is taken while the preview is still open; the tests read this copy
                // after both windows are gone.
                documento = static_cast<TF_Preview *>(p)->ppViewer1->document();
                return Result::Cancel;
            });
            // Returns only after the preview's handler has run, so the document is already kept
            // when the dialog is cancelled on the next line.
            d.B_Visualiza->Click();
            return Result::Cancel;
        });
        // The dialog runs to its end within this click, which is why the handler above may hold
        // `escolhe` by reference.
        l.B_Print->Click();
    }

    /// Every page's texts, one page a string.
    QStringList paginas() const
    {
        // Texts are joined by a bar in the order the page gives them, so a test can ask for
        // neighbouring cells: "|12,00|10,00|" matches only when the one text comes right after the
        // other.
        QStringList out;
        for (int p = 0; p < documento.pageCount(); ++p)
            out << documento.texts(p).join(QLatin1Char('|'));
        return out;
    }

    // The label and the number are two texts of the page. The closing bar ends the number, so
    // order 12 is not found in a page that shows order 123.
    QString numero(qint64 pedido) const { return QStringLiteral("Número Pedido:|%1|").arg(pedido); }

    // What the last preview showed; a test must run `imprime`, or a matrix preview, before it
    // reads this.
    erp::report::Document documento;
};

// With no order marked the current row alone is printed. The second order exists to show that the
// list's other rows stay out.
TEST_F(ImpressaoPedidoTest, SemMarcaImprimeOPedidoAtualComSeusValores)
{
    const qint64 primeiro = pedido();
    item(primeiro, 3, 12.5); // 3 boxes of 10 kg at 12,50 the kg
    item(primeiro, 2, 4, 0, {}, {}, QStringLiteral("U"), {}, produtoPeca);
    const qint64 segundo = pedido();
    item(segundo, 1, 7);
    sql(QStringLiteral("UPDATE nuvra_ven.pedido SET observacao_pedido = 'Entregar cedo', "
                       "observacao = 'Doca 2' WHERE sequencial_pedido = $1"),
        {primeiro});

    // Opened on the first order although the second was made later, so the result cannot come from
    // taking the newest row.
    TF_DigitacaoPedido &l = listaDosPedidos(primeiro);
    QString empresa;
    imprime(l, [&](TF_DigitacaoPedidoParametroRelatorio &d) { empresa = d.Label2->text(); });
    EXPECT_EQ(empresa, l.Q_Empresa->fieldByName(QStringLiteral("Razao_Social")).asString());
    ASSERT_EQ(documento.pageCount(), 1);
    const QString texto = paginas().join(QLatin1Char('\f'));
    EXPECT_TRUE(texto.contains(numero(primeiro))) << texto.toStdString();
    EXPECT_FALSE(texto.contains(numero(segundo)));
    // The values follow from the items: 3 boxes × 10 kg = 30,000 kg, and 30 × 12,50 = 375,00. The
    // two note columns come out as a single text, `observacao_pedido` after "PEDIDO:" and
    // `observacao` after "EXPEDIÇÃO:", with an empty line between them.
    for (const QString &esperado : {QStringLiteral("Pedidos de Venda"),
                                    QStringLiteral("Val.Unitário"),
                                    QStringLiteral("375,00"), // 30 kg × 12,50
                                    QStringLiteral("12,50"),
                                    QStringLiteral("30,000"),
                                    QStringLiteral("TOTAL"),
                                    QStringLiteral("5,000"), // 3 + 2 units
                                    QStringLiteral("PEDIDO: Entregar cedo\n\nEXPEDIÇÃO: Doca 2"),
                                    QStringLiteral("BRIVANTA Software"),
                                    QStringLiteral("Página 1 de 1")})
        EXPECT_TRUE(texto.contains(esperado)) << esperado.toStdString() << "\n"
                                              << texto.toStdString();
    // Nothing left under key 2 but the printed order.
    EXPECT_EQ(sql(QStringLiteral("SELECT count(*) FROM nuvra.clausula_in WHERE chave = 2")).toInt(),
              1);
}

// The same three marked orders are printed in each page format, and only the way they are spread
// over pages may change.
TEST_F(ImpressaoPedidoTest, PedidosMarcadosPorFormatoDePagina)
{
    QList<qint64> pedidos;
    for (int i = 0; i < 3; ++i) {
        pedidos << pedido();
        item(pedidos.last(), 1 + i, 10);
    }
    // An order without a mark must stay out of the print-out in all three formats, although the
    // list is opened on it.
    const qint64 naoMarcado = pedido();
    item(naoMarcado, 1, 10);
    struct Caso
    {
        const char *nome;
        int formato;
        int paginas;
    };
    // Three orders give one page when they run on, three pages at one a page, and two pages at two
    // a page, the last one half used.
    const Caso casos[] = {{"Contínuo", 0, 1}, {"Um por Página", 1, 3}, {"Dois por Página", 2, 2}};
    for (const Caso &caso : casos) {
        SCOPED_TRACE(caso.nome);
        TF_DigitacaoPedido &l = listaDosPedidos(naoMarcado);
        marca(l, pedidos);
        imprime(l, [&](TF_DigitacaoPedidoParametroRelatorio &d) {
            d.RadioGroup2->setItemIndex(caso.formato);
        });
        const QStringList p = paginas();
        // An ASSERT, because the checks below index the pages and a short list would be read past
        // its end.
        ASSERT_EQ(p.size(), caso.paginas);
        const QString texto = p.join(QLatin1Char('\f'));
        for (const qint64 k : pedidos)
            EXPECT_TRUE(texto.contains(numero(k))) << k;
        EXPECT_FALSE(texto.contains(numero(naoMarcado)));
        // Orders fill the pages in the order they were made: the first two share page one and the
        // third stands alone on page two.
        if (caso.formato == 2) {
            EXPECT_TRUE(p[0].contains(numero(pedidos[0])) && p[0].contains(numero(pedidos[1])));
            EXPECT_TRUE(p[1].contains(numero(pedidos[2])));
        }
    }
}

// In "Contínuo" an order is not split when it would fit whole on a new page: forty items leave too
// little room for the short order, so it moves to page two with its heading and items together.
TEST_F(ImpressaoPedidoTest, PedidoQueNaoCabeNoRestoDaPaginaComecaOutra)
{
    const qint64 longo = pedido();
    for (int i = 0; i < 40; ++i)
        item(longo, 1 + i, 10);
    const qint64 curto = pedido();
    // The prices run from 10 to 14, so "14,00" belongs to the short order's fifth item and proves
    // that its end is on the same page as its number.
    for (int i = 0; i < 5; ++i)
        item(curto, 1, 10 + i);
    TF_DigitacaoPedido &l = listaDosPedidos(longo);
    marca(l, {longo, curto});
    imprime(l); // "Contínuo"
    const QStringList p = paginas();
    ASSERT_EQ(p.size(), 2);
    EXPECT_TRUE(p[0].contains(numero(longo)));
    EXPECT_FALSE(p[0].contains(numero(curto)));
    EXPECT_TRUE(p[1].contains(numero(curto)));
    EXPECT_TRUE(p[1].contains(QStringLiteral("14,00"))); // its last item with it
}

// A mark counts only while the grid shows its row. Both orders are marked first and the filter is
// set afterwards, so the hidden one still carries its mark in the data when the print command
// runs.
TEST_F(ImpressaoPedidoTest, MarcaEscondidaPeloFiltroDaGradeNaoImprime)
{
    const qint64 visivel = pedido();
    item(visivel, 1, 10);
    const qint64 escondido = pedido();
    item(escondido, 1, 10);
    TF_DigitacaoPedido &l = listaDosPedidos(visivel);
    marca(l, {visivel, escondido});
    // The filter takes the column's index and the list of values to keep; here only the visible
    // order's number is left.
    l.view_Pedido
        ->setColumnFilter(l.view_Pedido->columnByField(QStringLiteral("NUMERO_PEDIDO"))->index(),
                          {Value(visivel)});
    imprime(l);
    const QString texto = paginas().join(QLatin1Char('\f'));
    EXPECT_TRUE(texto.contains(numero(visivel)));
    EXPECT_FALSE(texto.contains(numero(escondido)));
}

// The distribution layout shows the quantities asked for and no unit price, so the item's 12,50
// must be absent while its 4 boxes appear as "4,000".
TEST_F(ImpressaoPedidoTest, DistribuicaoSemPrecos)
{
    const qint64 k = pedido();
    item(k, 4, 12.5);
    TF_DigitacaoPedido &l = listaDosPedidos(k);
    bool caixaHabilitada = true;
    imprime(l, [&](TF_DigitacaoPedidoParametroRelatorio &d) {
        // The box is disabled while the dialog stands on its first layout; it is the choice of
        // layout 2 below that enables it.
        EXPECT_FALSE(d.CheckBox2->isEnabled());
        // Setting the index and calling the handler are two steps here; the handler is what brings
        // the dialog's other controls into line with the chosen layout.
        d.RadioGroup1->setItemIndex(2);
        d.RadioGroup1Click();
        caixaHabilitada = d.CheckBox2->isEnabled();
    });
    EXPECT_TRUE(caixaHabilitada);
    const QString texto = paginas().join(QLatin1Char('\f'));
    EXPECT_TRUE(texto.contains(QStringLiteral("Qtde. Solicitada")));
    EXPECT_TRUE(texto.contains(QStringLiteral("4,000")));
    EXPECT_FALSE(texto.contains(QStringLiteral("12,50")));
}

// The matrix layout cannot run on. Choosing it moves the format from 0 to 2 in silence, while
// going back to 0 afterwards is undone to 2 and answered with a message.
TEST_F(ImpressaoPedidoTest, MatricialTrocaOFormatoERecusaContinuo)
{
    const qint64 k = pedido();
    item(k, 1, 10);
    TF_DigitacaoPedido &l = listaDosPedidos(k);
    imprime(l, [&](TF_DigitacaoPedidoParametroRelatorio &d) {
        d.RadioGroup1->setItemIndex(1);
        d.RadioGroup1Click(); // from "Contínuo" without a message
        EXPECT_EQ(d.RadioGroup2->ItemIndex(), 2);
        EXPECT_TRUE(m_dialogs.messages().isEmpty());
        d.RadioGroup2->setItemIndex(0);
        d.RadioGroup2Click();
        EXPECT_EQ(d.RadioGroup2->ItemIndex(), 2);
        EXPECT_EQ(m_dialogs.lastMessage().text,
                  QStringLiteral("Opção não permitida para \"Venda (Matricial)\""));
    });
    // The preview shows the text print-out, two orders a page.
    ASSERT_EQ(documento.pageCount(), 1);
    // A printed line starts with a blank, hence the trim. The seven characters compared include
    // the blank that parts the word from the order's number.
    EXPECT_EQ(documento.texts(0).first().trimmed().left(7), QStringLiteral("PEDIDO "));
}

// Parameter 'B' of the company fixes both choices of the dialog: the layout stays at 0, the format
// at one order a page, and neither group can be changed. The figures checked are those of the
// first order's box line.
TEST_F(ImpressaoPedidoTest, ModeloBImpostosPorItemUmPorPagina)
{
    sql(QStringLiteral("UPDATE nuvra_ven.parametros SET modelo_impressao_pedido = 'B' "
                       "WHERE codigo_empresa = $1"),
        {c->empresa});
    // IPI is turned on in the general settings and for the company, to go with the 10 % rate given
    // to the product's fiscal class further down.
    sql(QStringLiteral("UPDATE nuvra.config_nuvra SET recupera_ipi = 1"));
    sql(QStringLiteral("UPDATE nuvra_fis.empresa SET incide_ipi = 1 WHERE codigo_empresa = $1"),
        {c->empresa});
    // The customer's state in region 7, the product's ICMS group with a 12 % rate there for the
    // scenario's category; 10 % IPI on the product's fiscal class. The piece has no group row.
    sql(QStringLiteral("INSERT INTO nuvra_fis.regiao_uf (codigo_regiao_uf) VALUES (7)"));
    // The state's row may already be there, so the insert turns into an update of its region and
    // the test works in either case.
    sql(QStringLiteral("INSERT INTO nuvra_mat.estado (uf, codigo_regiao_uf) VALUES ('SP', 7) "
                       "ON CONFLICT (uf) DO UPDATE SET codigo_regiao_uf = 7"));
    sql(QStringLiteral("UPDATE nuvra_fin.cliente SET uf = 'SP', sequencial_regiao_venda = $2 "
                       "WHERE codigo_cliente = $1"),
        {c->clientePadrao, c->regiaoPadrao});
    const Value classe = sql(QStringLiteral(
        "INSERT INTO nuvra_fis.classificacao_fiscal (codigo_ncm, descricao, aliquota_ipi) "
        "VALUES ('02013000', 'Carne', 10) RETURNING sequencial_classificacao_fiscal"));
    // Only the product sold by the box gets the tax group and the fiscal class. The piece is left
    // as it was, which is what later produces its asterisk and the divergence note.
    sql(QStringLiteral("UPDATE nuvra_ven.produto SET id_grupo_icms = 55, "
                       "sequencial_classificacao_fiscal = $2 WHERE sequencial_produto = $1"),
        {produtoUnidade, classe});
    const qint64 primeiro = pedido();
    const qint64 segundo = pedido();
    // The category is read from the order itself, so this row can only be inserted once the order
    // exists. Destination 7 is the region given to the customer's state above.
    sql(QStringLiteral("INSERT INTO nuvra_ven.item_grupo_icms (id_grupo_icms, "
                       "sequencial_categoria_pedido, destino, aliquota) "
                       "SELECT 55, sequencial_categoria_pedido, 7, 12 FROM nuvra_ven.pedido "
                       "WHERE sequencial_pedido = $1"),
        {primeiro});
    // CIF freight of 50 over the first order: the box line is 300 of 400.
    sql(QStringLiteral("UPDATE nuvra_ven.pedido SET tipo_frete = 'C', valor_frete = 50 "
                       "WHERE sequencial_pedido = $1"),
        {primeiro});
    item(primeiro, 3, 10);                                                  // 30 kg × 10
    item(primeiro, 4, 25, 0, {}, {}, QStringLiteral("U"), {}, produtoPeca); // 4 × 25, no group row
    // This price needs a third decimal and the first order's prices do not, so the two pages show
    // different numbers of decimals.
    item(segundo, 1, 10.125);

    TF_DigitacaoPedido &l = listaDosPedidos(primeiro);
    marca(l, {primeiro, segundo});
    bool travado = false;
    imprime(l, [&](TF_DigitacaoPedidoParametroRelatorio &d) {
        // Read while the dialog is open, since its controls are gone by the time the check below
        // runs.
        travado = !d.RadioGroup1->isEnabled() && !d.RadioGroup2->isEnabled()
                  && d.RadioGroup1->ItemIndex() == 0 && d.RadioGroup2->ItemIndex() == 1;
    });
    EXPECT_TRUE(travado);
    const QStringList p = paginas();
    ASSERT_EQ(p.size(), 2);
    EXPECT_TRUE(p[0].contains(numero(primeiro)));
    EXPECT_TRUE(p[1].contains(numero(segundo)));
    for (const QString &esperado :
         {QStringLiteral("ICMS (%)"),
          QStringLiteral("Total Item"),
          QStringLiteral("Emissão:"),
          QStringLiteral("Usuário: "),
          QStringLiteral("|12,00|10,00|"), // ICMS and IPI rates of the box line
          // freight share 300 / 400 × 50 = 37,50; IPI 30,00 + 37,50 × 10 % = 33,75;
          // item total 300 + 33,75 + 37,50
          QStringLiteral("|33,75|371,25|"),
          QStringLiteral("* Divergência: Favor Verificar ! Produto com problemas cadastrais "
                         "(Ex: Grupo de ICMS)")}) {
        EXPECT_TRUE(p[0].contains(esperado)) << esperado.toStdString() << "\n"
                                             << p[0].toStdString();
    }
    // The piece without a group row is marked; the divergence of the first order shows under the
    // second too, whose price uses three decimals.
    EXPECT_TRUE(p[0].contains(QStringLiteral("|*")));
    EXPECT_TRUE(p[1].contains(QStringLiteral("* Divergência")));
    // 10,125 does not fit two decimals, so the prices of this order are written with four:
    // 10,1250.
    EXPECT_TRUE(p[1].contains(QStringLiteral("10,1250")));
    EXPECT_TRUE(p[0].contains(QStringLiteral("|10,00|")));
}

// With the box checked, orders already flagged as printed are left out even though they are
// marked; unchecked, both come out. The new order has no items and still prints its number and the
// notes' heading.
TEST_F(ImpressaoPedidoTest, SomenteNaoImpressosNaDistribuicao)
{
    const qint64 impresso = pedido();
    item(impresso, 1, 10);
    const qint64 novo = pedido(); // no items: its header and footer print all the same
    sql(QStringLiteral("UPDATE nuvra_ven.pedido SET impresso = 1 WHERE sequencial_pedido = $1"),
        {impresso});
    sql(QStringLiteral("UPDATE nuvra_ven.pedido SET impresso = 0 WHERE sequencial_pedido = $1"),
        {novo});
    for (const bool somente : {true, false}) {
        SCOPED_TRACE(somente);
        TF_DigitacaoPedido &l = listaDosPedidos(novo);
        // Both orders are marked in both rounds, so the check box alone decides whether the
        // printed one appears.
        marca(l, {impresso, novo});
        imprime(l, [&](TF_DigitacaoPedidoParametroRelatorio &d) {
            d.RadioGroup1->setItemIndex(2);
            d.RadioGroup1Click();
            // Set after the layout's handler, because the box is disabled until the distribution
            // layout is chosen.
            d.CheckBox2->setChecked(somente);
        });
        const QString texto = paginas().join(QLatin1Char('\f'));
        EXPECT_TRUE(texto.contains(numero(novo)));
        EXPECT_TRUE(texto.contains(QStringLiteral("Observações:")));
        // One check for both rounds: the printed order must be missing when `somente` is true and
        // present when it is false.
        EXPECT_EQ(texto.contains(numero(impresso)), !somente);
    }
}

// First the printer choice is cancelled and the dialog stays usable, then the database refuses the
// query. The error must reach the caller of the list's button and still leave the list and the
// dialog's global pointer as they were before printing.
TEST_F(ImpressaoPedidoTest, ImpressoraEErroDoBancoNoDialogo)
{
    const qint64 k = pedido();
    item(k, 1, 10);
    TF_DigitacaoPedido &l = listaDosPedidos(k);
    bool perguntouImpressora = false;
    // "&Imprime" asks for a printer through this dialog. Cancelling it is not an error, so the
    // same print dialog can go on to the preview.
    m_dialogs.onModal(QStringLiteral("PrintDialog"), [&](QWidget *) {
        perguntouImpressora = true;
        return Result::Cancel;
    });
    m_dialogs.onModal(QStringLiteral("F_DigitacaoPedidoParametroRelatorio"), [&](QWidget *w) {
        auto &d = *static_cast<TF_DigitacaoPedidoParametroRelatorio *>(w);
        d.B_Imprime->Click();
        // The list's controls are detached from its query while the print dialog is open; the
        // check after the error shows that they are attached again.
        EXPECT_TRUE(l.MainTable->controlsDisabled());
        // A statement the database refuses: its error leaves the command.
        d.Q_Pedidos->setSql({QStringLiteral(
            "SELECT * FROM tabela_que_nao_existe WHERE :SOMENTE_AGUARDANDO_LIBERACAO = 0")});
        // The replaced statement keeps the parameter's name, so giving it a value still works and
        // what the database rejects is the missing table.
        d.B_Visualiza->Click();
        return Result::Cancel;
    });
    // The error is raised two clicks deep, in the dialog's button, and must come out of the list's
    // own button.
    EXPECT_THROW(l.B_Print->Click(), erp::Error);
    EXPECT_TRUE(perguntouImpressora);
    EXPECT_FALSE(m_dialogs.modalRuns().contains(QStringLiteral("F_Preview")));
    // The list's grids follow it again and the dialog is gone.
    EXPECT_FALSE(l.MainTable->controlsDisabled());
    // The global pointer is null again even though the dialog was left through an error and not
    // through its normal end.
    EXPECT_EQ(F_DigitacaoPedidoParametroRelatorio, nullptr);
}

// With no row in the list there is no current order to fall back on, so the command ends before
// its dialog is opened.
TEST_F(ImpressaoPedidoTest, ListaVaziaNaoAbreODialogo)
{
    const qint64 k = pedido();
    TF_DigitacaoPedido &l = listaDosPedidos(k);
    // The statement's text is changed while the query is closed. The condition put in the marker's
    // place asks for negative keys, which no order has, so the list reopens empty.
    l.MainTable->close();
    SubstituiMarcadorSQL(*l.MainTable,
                         QStringLiteral("/*FILTRO_PEDIDO*/"),
                         QStringLiteral(" AND PEDIDO.SEQUENCIAL_PEDIDO < 0 "));
    l.MainTable->open();
    ASSERT_TRUE(l.MainTable->isEmpty());
    l.B_Print->Click();
    EXPECT_FALSE(
        m_dialogs.modalRuns().contains(QStringLiteral("F_DigitacaoPedidoParametroRelatorio")));
}

// Runs the print-out's own query without any window and reads the order total as text. The
// currency comes from the index of the order's price table and sets both the symbol in front and
// the number of decimals.
TEST_F(ImpressaoPedidoTest, ValorDoPedidoEmTextoPelaMoeda)
{
    struct Caso
    {
        const char *cifra;
        // Only the end of the text is compared, as the symbol is checked apart and the spacing
        // between the two is left open.
        const char *fim;
    };
    // One box of 10 kg at 123,45 the kg is worth 1234,5: written "1.234,500" for USD with three
    // decimals and "1.234,50" for R$ with two.
    const Caso casos[] = {{"USD", "1.234,500"}, {"R$", "1.234,50"}};
    for (const Caso &caso : casos) {
        SCOPED_TRACE(caso.cifra);
        const Value indice = sql(QStringLiteral("INSERT INTO nuvra_fin.indice (descricao, cifra) "
                                                "VALUES ('Moeda', $1) RETURNING codigo_indice"),
                                 {QString::fromUtf8(caso.cifra)});
        // The index is tied to a price table, and the order is pointed at that table below; this
        // is how the symbol reaches the order's total.
        const Value tabela
            = sql(QStringLiteral("INSERT INTO nuvra_ven.tabela_preco (numero_tabela, descricao, "
                                 "codigo_indice) VALUES (9, 'Exportação', $1) "
                                 "RETURNING sequencial_tabela_preco"),
                  {indice});
        const qint64 k = pedido();
        item(k, 1, 123.45); // one box of 10 kg
        sql(QStringLiteral("UPDATE nuvra_ven.pedido SET sequencial_tabela_preco = $2 "
                           "WHERE sequencial_pedido = $1"),
            {k, tabela});
        // The selection is written and the query read as the scenario's user. The administrator
        // returns once the rows are read, since the next round inserts again.
        c->comoUsuario();
        // Key 2 is emptied before the order is added; an order left there by an earlier round
        // would make the count below two.
        LimpaClausulaIn(2);
        InsereClausulaIn(2, Value(k));
        db::Query q(&DataBase());
        q.setSql(TextoPedidosImpressao());
        // The marker in the shared statement is replaced by the selection under key 2, so the
        // query returns the order inserted above and no other.
        SubstituiMarcadorSQL(q,
                             QStringLiteral("/*FILTRO*/"),
                             QStringLiteral(" AND EXISTS (SELECT 1 FROM NUVRA.CLAUSULA_IN WHERE "
                                            "CHAVE = 2 AND NUMERO = PEDIDO.SEQUENCIAL_PEDIDO) "));
        q.setParam(QStringLiteral("SOMENTE_AGUARDANDO_LIBERACAO"), Value(0));
        q.open();
        c->comoAdministrador();
        ASSERT_EQ(q.recordCount(), 1);
        const QString valor = q.fieldByName(QStringLiteral("VALOR_TOTAL_GRID")).asString();
        EXPECT_TRUE(valor.startsWith(QString::fromUtf8(caso.cifra))) << valor.toStdString();
        EXPECT_TRUE(valor.endsWith(QString::fromUtf8(caso.fim))) << valor.toStdString();
        // The table's number and description come as one text, "9 - Exportação".
        EXPECT_EQ(q.fieldByName(QStringLiteral("DESCRICAO_TABELA_PRECO")).asString(),
                  QStringLiteral("9 - Exportação"));
    }
}

/// The text print-out "Venda (Matricial)": the job read back from the device file the
/// installation's settings name, or from the fake `lp` first on PATH, and from the preview.
class ImpressaoMatricialTest : public ImpressaoPedidoTest
{
protected:
    // Points the settings and the device at a folder made for this test, so that nothing reaches a
    // real printer. The old values of both variables are kept because the environment belongs to
    // the whole process and outlives the test.
    void SetUp() override
    {
        ImpressaoPedidoTest::SetUp();
        ASSERT_TRUE(m_pasta.isValid());
        // For a variable that is not set the result is a null array, different from an empty one;
        // the tear-down needs that difference to know whether to restore or to unset.
        m_config = qgetenv("NUVRA_CONFIG");
        m_path = qgetenv("PATH");
        qputenv("NUVRA_CONFIG", QFile::encodeName(m_pasta.filePath(QStringLiteral("nuvra.ini"))));
        // The device must exist before printing, as a real one would; a print to a path that is
        // not there is an error. An empty file stands for a device that has received nothing.
        QFile porta(dispositivo());
        ASSERT_TRUE(porta.open(QIODevice::WriteOnly));
        configura("[matricial]\ndispositivo=" + QFile::encodeName(dispositivo()) + "\n");
    }
    void TearDown() override
    {
        // Unset when it was unset before. Putting back an empty value would leave the variable
        // defined for the tests that follow.
        if (m_config.isNull())
            qunsetenv("NUVRA_CONFIG");
        else
            qputenv("NUVRA_CONFIG", m_config);
        qputenv("PATH", m_path);
        ImpressaoPedidoTest::TearDown();
    }

    // The file that takes the place of the printer's device; `le` reads the job back from it by
    // its name, "lp0".
    QString dispositivo() const { return m_pasta.filePath(QStringLiteral("lp0")); }
    // Replaces the whole settings file, so a key of the previous text does not linger. Tests call
    // it between two prints and expect the next print to follow the new text.
    void configura(const QByteArray &ini)
    {
        QFile f(m_pasta.filePath(QStringLiteral("nuvra.ini")));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(ini);
    }
    // A file that is missing or cannot be opened reads as empty, so a test that must tell "not
    // created" from "nothing written" has to check that the file exists.
    QByteArray le(const QString &nome) const
    {
        QFile f(m_pasta.filePath(nome));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    /// The list's print command with "Venda (Matricial)" in `formato` (1: "Um por Página", 2:
    /// "Dois por Página"); `acao` presses the dialog's buttons ("&Imprime" when none is given).
    void matricial(TF_DigitacaoPedido &l,
                   int formato,
                   const std::function<void(TF_DigitacaoPedidoParametroRelatorio &)> &acao = {})
    {
        // The layout comes first and the format second: choosing the matrix layout moves
        // "Contínuo" to two a page, and doing it last could change the format asked for. Format 0
        // would be refused with a message.
        m_dialogs.onModal(QStringLiteral("F_DigitacaoPedidoParametroRelatorio"), [&](QWidget *w) {
            auto &d = *static_cast<TF_DigitacaoPedidoParametroRelatorio *>(w);
            d.RadioGroup1->setItemIndex(1);
            d.RadioGroup1Click();
            d.RadioGroup2->setItemIndex(formato);
            d.RadioGroup2Click();
            if (acao)
                acao(d);
            else
                d.B_Imprime->Click();
            return Result::Cancel;
        });
        l.B_Print->Click();
    }

    /// The preview of the job: its document kept, its print button pressed when `imprimir`.
    std::function<void(TF_DigitacaoPedidoParametroRelatorio &)> previa(bool imprimir = false)
    {
        // The action runs later, inside the dialog, when `previa` has already returned; this is
        // why `imprimir` is held by value.
        return [this, imprimir](TF_DigitacaoPedidoParametroRelatorio &d) {
            m_dialogs.onModal(QStringLiteral("F_Preview"), [this, imprimir](QWidget *p) {
                auto *preview = static_cast<TF_Preview *>(p);
                documento = preview->ppViewer1->document();
                tituloPrevia = preview->windowTitle();
                // The print button is pressed while the preview is open, after its document and
                // title were kept, so a print that fails does not lose them.
                if (imprimir)
                    preview->B_Imprime->Click();
                return Result::Cancel;
            });
            d.B_Visualiza->Click();
        };
    }

    /// The pages of ESC/P bytes, each its lines: the job's header checked and taken off.
    static QList<QStringList> paginasEscp(const QByteArray &bytes, int linhasPorPagina)
    {
        // ESC @ resets the printer, ESC P sets the pitch, ESC 2 the line spacing, and ESC C with
        // one byte the page length in lines. The literal is cut before "2" and "C" because both
        // are hexadecimal digits and would otherwise be read as part of the escape \x1b.
        const QByteArray cabecalho = QByteArray("\x1b@\x1bP\x1b"
                                                "2\x1b"
                                                "C")
                                     + char(linhasPorPagina);
        // EXPECT is used because ASSERT cannot stand in a function that returns a value. With a
        // wrong header the failure is reported and the split still goes on after the header's
        // length.
        EXPECT_TRUE(bytes.startsWith(cabecalho)) << bytes.left(12).toHex(' ').toStdString();
        EXPECT_TRUE(bytes.endsWith('\f'));
        QList<QStringList> paginas;
        // Each page ends with a form feed, so the split gives one more part than there are pages:
        // "A\fB\f" yields A, B and an empty part, which the loop's bound leaves out.
        const QList<QByteArray> partes = bytes.mid(cabecalho.size()).split('\f');
        for (qsizetype p = 0; p + 1 < partes.size(); ++p) {
            // The same happens with lines: the last piece after the final CR LF is empty, and it
            // is checked and removed so that the list's size is the number of lines sent.
            QStringList linhas = QString::fromLatin1(partes[p]).split(QStringLiteral("\r\n"));
            EXPECT_TRUE(linhas.last().isEmpty()); // every line ended by CR LF
            linhas.removeLast();
            paginas << linhas;
        }
        return paginas;
    }

    /// The printer's form of a golden line: the letters' diacritics off.
    static QString semAcentos(const QString &linha)
    {
        // Decomposing turns "Ç" into "C" and a combining cedilla, and only the combining mark is
        // dropped: "AÇOUGUE" becomes "ACOUGUE". For such letters the length stays the same, so the
        // columns of the expected line still hold.
        QString out;
        for (const QChar c : linha.normalized(QString::NormalizationForm_D)) {
            if (c.category() != QChar::Mark_NonSpacing)
                out += c;
        }
        return out;
    }

    QString tituloPrevia;
    // Holds the settings, the device file and the fake lp's files; it is removed together with the
    // fixture, so tests share none of them.
    QTemporaryDir m_pasta;
    // The variable as it was before the test; null means that it was not set.
    QByteArray m_config;
    QByteArray m_path;
};

// A text at a column: the line so far padded with blanks to the column before it.
QString col(const QString &linha, int coluna, const QString &texto)
{
    // Columns count from 1: for column 66 the line is filled to 65 characters and the text starts
    // at the 66th. A line already longer is cut to 65, so the new text still lands in its column.
    return linha.leftJustified(coluna - 1, QLatin1Char(' '), true) + texto;
}

// Compares a whole page line by line with an expected page built here. The names are given accents
// on purpose: the bytes for the printer must lose them and the preview must keep them.
TEST_F(ImpressaoMatricialTest, UmPedidoDeDoisItensUmPorPagina)
{
    const qint64 k = pedido();
    sql(QStringLiteral("UPDATE nuvra_fin.cliente SET nome_fantazia = 'AÇOUGUE BOM CORTE' "
                       "WHERE codigo_cliente = $1"),
        {c->clientePadrao});
    sql(QStringLiteral("UPDATE nuvra_ven.entidade SET endereco = 'RUA DAS ARAUCÁRIAS', "
                       "numero = '1500', bairro = 'CENTRO', telefone = '(49) 3322-1100' "
                       "WHERE id_entidade = (SELECT id_entidade FROM nuvra_fin.cliente "
                       "WHERE codigo_cliente = $1)"),
        {c->clientePadrao});
    // The city is reached from the customer through the entity and its postal code, so the update
    // follows the same chain.
    sql(QStringLiteral(
            "UPDATE nuvra_fin.cidade SET descricao = 'CHAPECÓ', uf = 'SC' "
            "WHERE id_cidade = (SELECT cep.codigo_cidade FROM nuvra_fin.cliente cli "
            "JOIN nuvra_ven.entidade ent ON ent.id_entidade = cli.id_entidade "
            "JOIN nuvra_fin.cep cep ON cep.cep = ent.cep WHERE cli.codigo_cliente = $1)"),
        {c->clientePadrao});
    sql(QStringLiteral("UPDATE nuvra_fin.representante SET nome_fantasia = 'JOÃO VENDAS' "
                       "WHERE codigo_representante = $1"),
        {c->representantePadrao});
    sql(QStringLiteral("UPDATE nuvra_ven.condicao_pagamento SET descricao = '30/60 DIAS' "
                       "WHERE sequencial_condicao_pagamento = $1"),
        {c->condicaoPadrao});
    sql(QStringLiteral("UPDATE nuvra_ven.produto SET descricao = 'LINGUIÇA TOSCANA', "
                       "tipo_classificacao = 'CCO' WHERE sequencial_produto = $1"),
        {produtoPeca});
    sql(QStringLiteral("UPDATE nuvra_ven.produto SET descricao = 'PICANHA BOVINA RESFRIADA', "
                       "unidade_peso = 'KG' WHERE sequencial_produto = $1"),
        {produtoUnidade});
    // The letter decides the quantity and unit shown: "U" prints the pieces as "4,00" with "PC",
    // while the weight item with "P" prints "25,125" with the product's weight unit, "KG".
    item(k, 4, 25, 0, {}, {}, QStringLiteral("U"), {}, produtoPeca);
    item(k, 25.125, 31.9, 0, {}, {}, QStringLiteral("P"));
    // The fixture chose the product codes, so they are read back to build the expected lines.
    const QString peca = sql(QStringLiteral("SELECT codigo_produto FROM nuvra_ven.produto "
                                            "WHERE sequencial_produto = $1"),
                             {produtoPeca})
                             .toString();
    const QString picanha = sql(QStringLiteral("SELECT codigo_produto FROM nuvra_ven.produto "
                                               "WHERE sequencial_produto = $1"),
                                {produtoUnidade})
                                .toString();

    // The page as the layout's table places it, base line 1, 33 lines.
    const QString regua(80, QLatin1Char('-'));
    // Entry n holds printed line n + 1. Entries not filled below stay empty: the first line, the
    // gap between the items and the footer, and the lines after it.
    QStringList esperado(33);
    esperado[1] = col(QStringLiteral(" PEDIDO %1").arg(k), 66, QStringLiteral("DATA 14/03/2031"));
    esperado[2] = regua;
    esperado[3] = col(QStringLiteral(" CLIENTE    %1 - AÇOUGUE BOM CORTE").arg(c->clientePadrao),
                      50,
                      QStringLiteral("VENDEDOR JOÃO VENDAS"));
    esperado[4] = col(QStringLiteral(" ENDERECO   RUA DAS ARAUCÁRIAS, 1500"),
                      50,
                      QStringLiteral("BAIRRO   CENTRO"));
    esperado[5] = col(QStringLiteral(" CIDADE     CHAPECÓ-SC"),
                      50,
                      QStringLiteral("FONE     (49) 3322-1100"));
    esperado[6] = QStringLiteral(" COND PAGTO C%1 - 30/60 DIAS - BOLETO").arg(c->condicaoPadrao);
    esperado[7] = regua;
    esperado[8] = QStringLiteral(" PRODUTO DESCRIÇÃO                                 UNID.   QTDE"
                                 "         UNITÁRIO");
    esperado[9] = regua;
    // Read from the inside out: the code after one blank, the description at column 10, the unit
    // at 52, the quantity at 60 and the price at 76.
    esperado[10]
        = col(col(col(col(QStringLiteral(" ") + peca, 10, QStringLiteral("LINGUIÇA TOSCANA")),
                      52,
                      QStringLiteral("PC")),
                  60,
                  QStringLiteral("4,00")),
              76,
              QStringLiteral("25,00"));
    esperado[11] = col(col(col(col(QStringLiteral(" ") + picanha,
                                   10,
                                   QStringLiteral("PICANHA BOVINA RESFRIADA")),
                               52,
                               QStringLiteral("KG")),
                           60,
                           QStringLiteral("25,125")),
                       76,
                       QStringLiteral("31,90"));
    esperado[28] = QStringLiteral("  FAVOR CONFERIR A MERCADORIA NO ATO DA ENTREGA");
    esperado[29] = QStringLiteral("  NAO ACEITAREMOS RECLAMACOES POSTERIORES");
    EXPECT_EQ(esperado[8].size(), 80);

    TF_DigitacaoPedido &l = listaDosPedidos(k);
    matricial(l, 1);
    const QByteArray bytes = le(QStringLiteral("lp0"));
    // The last byte is the page length: 0x21 is 33 lines, the form for one order a page.
    EXPECT_TRUE(bytes.toHex(' ').startsWith("1b 40 1b 50 1b 32 1b 43 21"));
    // The plain letters are looked for in the raw bytes, before any decoding, so an accent sent to
    // the printer would show here.
    for (const char *texto : {"DESCRICAO", "UNITARIO", "CHAPECO", "ACOUGUE", "JOAO", "LINGUICA"})
        EXPECT_TRUE(bytes.contains(texto)) << texto;
    const QList<QStringList> paginas = paginasEscp(bytes, 33);
    ASSERT_EQ(paginas.size(), 1);
    // The lines up to the footer's last, each compared.
    ASSERT_EQ(paginas[0].size(), 30);
    // The job stops after the footer's second line and lets the form feed bring up the next form,
    // so three of the 33 lines are not sent.
    for (int i = 0; i < 30; ++i) {
        SCOPED_TRACE(i + 1);
        EXPECT_EQ(paginas[0][i], semAcentos(esperado[i]));
    }

    // The preview shows the same page, its written lines in order, under the job's title.
    matricial(l, 1, previa());
    EXPECT_EQ(tituloPrevia, QStringLiteral("Impressão de Pedidos"));
    ASSERT_EQ(documento.pageCount(), 1);
    // The preview has no text for an empty line, so the expected page is reduced to its written
    // lines; their accents stay.
    QStringList escritas;
    for (const QString &linha : esperado) {
        if (!linha.isEmpty())
            escritas << linha;
    }
    EXPECT_EQ(documento.texts(0), escritas);
}

// Looks for each order's first line on each page and records where it stands, which checks the
// place, the order and the number of orders a page together.
TEST_F(ImpressaoMatricialTest, PedidosPorPagina)
{
    QList<qint64> pedidos;
    for (int i = 0; i < 3; ++i) {
        pedidos << pedido();
        item(pedidos.last(), 1 + i, 10);
    }
    struct Caso
    {
        const char *nome;
        int formato;
        // The page length the job must announce in its header: 66 lines for two orders, 33 for
        // one.
        int linhas;
        // per page, the lines (1-based) with an order's first line and the order's index
        QList<QList<std::pair<int, int>>> pedidosPorPagina;
    };
    const Caso casos[] = {
        {"Dois por Página", 2, 66, {{{2, 0}, {36, 1}}, {{2, 2}}}},
        {"Um por Página", 1, 33, {{{2, 0}}, {{2, 1}}, {{2, 2}}}},
    };
    for (const Caso &caso : casos) {
        SCOPED_TRACE(caso.nome);
        TF_DigitacaoPedido &l = listaDosPedidos(pedidos[0]);
        marca(l, pedidos);
        matricial(l, caso.formato);
        const QList<QStringList> paginas = paginasEscp(le(QStringLiteral("lp0")), caso.linhas);
        ASSERT_EQ(paginas.size(), caso.pedidosPorPagina.size());
        for (qsizetype p = 0; p < paginas.size(); ++p) {
            QList<std::pair<int, int>> achados;
            for (qsizetype i = 0; i < paginas[p].size(); ++i) {
                for (int o = 0; o < pedidos.size(); ++o) {
                    // The blank after the number ends it, so an order is not taken for another
                    // whose number starts with the same digits.
                    if (paginas[p][i].startsWith(QStringLiteral(" PEDIDO %1 ").arg(pedidos[o])))
                        achados.append({int(i + 1), o});
                }
            }
            // The whole list is compared, so an order that is missing, repeated or on the wrong
            // line fails alike.
            EXPECT_EQ(achados, caso.pedidosPorPagina[p]) << "page " << p + 1;
            // More lines than the announced length would run over into the next form and shift the
            // pages after it.
            EXPECT_LE(paginas[p].size(), caso.linhas);
        }
        if (caso.formato == 2) { // the second order's footer on its page's lines 63 and 64
            EXPECT_EQ(paginas[0][63], QStringLiteral("  NAO ACEITAREMOS RECLAMACOES POSTERIORES"));
        }
    }
}

TEST_F(ImpressaoMatricialTest, PedidoLongoContinuaNaPaginaSeguinte)
{
    struct Caso
    {
        int itens;
        int paginas;
        int linhaRodape; ///< of the last page, 1-based: the footer's first line
    };
    // Base line 1: items from line 11 to 29 (19 of them), "Continua" on line 30; on the next
    // page from line 12 on.
    const Caso casos[] = {{18, 1, 29}, {19, 1, 30}, {20, 2, 29}, {38, 3, 29}};
    QList<qint64> pedidos;
    for (const Caso &caso : casos) {
        pedidos << pedido();
        // The quantities run 1, 2, 3 and so on, so each printed line tells which item it is.
        for (int i = 0; i < caso.itens; ++i)
            item(pedidos.last(), 1 + i, 10);
    }
    for (const Caso &caso : casos) {
        SCOPED_TRACE(caso.itens);
        // The case's place in the array gives its order. This works because the loop holds the
        // case by reference; a copy would have an address outside the array.
        const qint64 k = pedidos[&caso - casos];
        TF_DigitacaoPedido &l = listaDosPedidos(k);
        matricial(l, 1);
        const QList<QStringList> paginas = paginasEscp(le(QStringLiteral("lp0")), 33);
        ASSERT_EQ(paginas.size(), caso.paginas);
        // Counts across the pages of one order, so an item lost or repeated at a page break shifts
        // the quantities after it.
        int quantidades = 0;
        for (qsizetype p = 0; p < paginas.size(); ++p) {
            const QStringList &linhas = paginas[p];
            SCOPED_TRACE(p + 1);
            EXPECT_TRUE(linhas[1].startsWith(QStringLiteral(" PEDIDO %1 ").arg(k)));
            EXPECT_EQ(linhas[9], QString(80, QLatin1Char('-')));
            const bool ultima = p + 1 == paginas.size();
            const int primeiroItem = p == 0 ? 11 : 12;
            // On the last page the items must end before the footer; on the others they may use
            // all lines up to 29.
            const int fimItens = ultima ? caso.linhaRodape - 1 : 29;
            for (int n = primeiroItem; n <= fimItens && n <= linhas.size(); ++n) {
                // On a last page with few items the lines down to the footer are empty and are not
                // items.
                if (linhas[n - 1].isEmpty())
                    continue;
                ++quantidades;
                // Columns 60 to 65, where the quantity stands; the first item must read "1,00",
                // the next "2,00".
                EXPECT_EQ(linhas[n - 1].mid(59, 6).trimmed(),
                          QStringLiteral("%1,00").arg(quantidades));
            }
            if (p > 0) {
                EXPECT_TRUE(linhas[10].isEmpty());
            }
            if (!ultima) {
                ASSERT_EQ(linhas.size(), 30);
                // The word takes 12 characters after 68 blanks, so it ends exactly at column 80.
                EXPECT_EQ(linhas[29],
                          QString(68, QLatin1Char(' ')) + QStringLiteral("**Continua**"));
            } else {
                // The page ends with the footer's second line, one below `linhaRodape`.
                ASSERT_EQ(linhas.size(), caso.linhaRodape + 1);
                EXPECT_EQ(linhas[caso.linhaRodape - 1],
                          QStringLiteral("  FAVOR CONFERIR A MERCADORIA NO ATO DA ENTREGA"));
            }
        }
        EXPECT_EQ(quantidades, caso.itens);
    }
}

// Texts too long for their columns, control characters inside a field and a price with three
// decimals must not move a column, pass the 80th or send the printer a command.
TEST_F(ImpressaoMatricialTest, PrecoComQuatroDecimaisETextosLongos)
{
    const qint64 k = pedido();
    item(k, 2, 10.5);
    // 12,125 needs a third decimal, and this one price makes the whole order use four: the other
    // item's 10,5 is printed as 10,5000.
    item(k, 1.5, 12.125);
    const QString nome = QStringLiteral("SUPERMERCADO E AÇOUGUE DO VALE DO RIO DAS ANTAS LTDA ME");
    sql(QStringLiteral("UPDATE nuvra_fin.cliente SET nome_fantazia = $2 WHERE codigo_cliente = $1"),
        {c->clientePadrao, nome});
    // 98 characters, enough to fill the line on both sides of the district: 49 before it, 12 for
    // "BAIRRO   SUL" and 19 more up to column 80.
    const QString endereco = QStringLiteral("AVENIDA ") + QString(90, QLatin1Char('X'));
    // The phone holds CR, LF, ESC and a form feed. The first three stand between "49" and "@",
    // where three blanks are expected; the form feed comes last and leaves nothing visible at the
    // line's end.
    sql(QStringLiteral(
            "UPDATE nuvra_ven.entidade SET endereco = $2, numero = '7', bairro = 'SUL', "
            "telefone = E'49\\r\\n\\u001b@3322\\f' WHERE id_entidade = (SELECT id_entidade "
            "FROM nuvra_fin.cliente WHERE codigo_cliente = $1)"),
        {c->clientePadrao, endereco});
    sql(QStringLiteral("UPDATE nuvra_fin.representante SET nome_fantasia = $2 "
                       "WHERE codigo_representante = $1"),
        {c->representantePadrao, QStringLiteral("REPRESENTAÇÕES COMERCIAIS DO OESTE CATARINENSE")});

    TF_DigitacaoPedido &l = listaDosPedidos(k);
    matricial(l, 2);
    const QByteArray bytes = le(QStringLiteral("lp0"));
    const QList<QStringList> paginas = paginasEscp(bytes, 66);
    ASSERT_EQ(paginas.size(), 1);
    const QStringList &p = paginas[0];
    // The customer cut to 49 characters and its last one overwritten by "VENDEDOR" at 50; the
    // agent cut to 40 and then at column 80.
    const QString cliente = QStringLiteral(" CLIENTE    %1 - ").arg(c->clientePadrao) + nome;
    // The seller's label and name have 31 columns left from 50 to 80: "VENDEDOR " takes 9 and the
    // name's first 22 characters the rest.
    EXPECT_EQ(p[3].toStdString(),
              semAcentos(cliente.left(49) + QStringLiteral("VENDEDOR REPRESENTACOES COMERCI"))
                  .toStdString());
    // The address runs on to column 80 around "BAIRRO", never past it.
    EXPECT_EQ(p[4],
              semAcentos(
                  (QStringLiteral(" ENDERECO   ") + endereco + QStringLiteral(", 7")).left(49)
                  + QStringLiteral("BAIRRO   SUL") + QString(80 - 49 - 12, QLatin1Char('X'))));
    // Control characters of the phone reach the printer as blanks.
    EXPECT_EQ(p[5].mid(49), QStringLiteral("FONE     49   @3322"));
    // One escape for each command of the header: reset, pitch, line spacing and page length. A
    // fifth would be the one from the phone.
    EXPECT_EQ(bytes.count('\x1b'), 4); // the job's own header only
    EXPECT_EQ(bytes.count('\f'), 1);
    // A carriage return appears only together with its line feed, so none came through from the
    // phone field.
    EXPECT_EQ(bytes.count('\r'), bytes.count("\r\n"));
    // Every price of the order with four decimals.
    EXPECT_TRUE(p[10].endsWith(QStringLiteral(" 10,5000"))) << p[10].toStdString();
    EXPECT_TRUE(p[11].endsWith(QStringLiteral(" 12,1250"))) << p[11].toStdString();
    // The four decimals apply to the prices only; the quantity of 1,5 keeps two.
    EXPECT_EQ(p[11].mid(59, 4), QStringLiteral("1,50"));
    for (const QString &linha : p)
        EXPECT_LE(linha.size(), 80);
}

// The preview's print button must send the same bytes as the dialog's "&Imprime". The job is first
// taken from the device file as the reference, then printed again from the preview through a
// queue.
TEST_F(ImpressaoMatricialTest, PreviaImprimeOMesmoTrabalhoPelaFila)
{
    const qint64 k = pedido();
    item(k, 3, 12.5);
    TF_DigitacaoPedido &l = listaDosPedidos(k);
    matricial(l, 2);
    const QByteArray peloBotao = le(QStringLiteral("lp0"));
    ASSERT_FALSE(peloBotao.isEmpty());

    // A fake `lp` first on PATH keeps its arguments and what it was given.
    const QString bin = m_pasta.filePath(QStringLiteral("bin"));
    QDir().mkpath(bin);
    QFile lp(bin + QStringLiteral("/lp"));
    ASSERT_TRUE(lp.open(QIODevice::WriteOnly));
    // The script writes each argument on a line of its own, copies its input to a file, and fails
    // with a message on its error output when the file "recusa" exists.
    lp.write("#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > '"
             + QFile::encodeName(m_pasta.filePath(QStringLiteral("args"))) + "'\ncat > '"
             + QFile::encodeName(m_pasta.filePath(QStringLiteral("stdin"))) + "'\n" + "[ -f '"
             + QFile::encodeName(m_pasta.filePath(QStringLiteral("recusa")))
             + "' ] && { echo 'lp: Forbidden' >&2; exit 1; }\nexit 0\n");
    // Closed before it is run: this writes out the text, and a system may refuse to execute a file
    // still open for writing.
    lp.close();
    lp.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    // The folder goes before the old path and does not replace it, since the script still needs to
    // find `cat`.
    qputenv("PATH", QFile::encodeName(bin) + ":" + m_path);
    // Only a queue is named now, without a device, which sends the job through `lp`.
    configura("[matricial]\nfila=Epson_LX300\n");
    matricial(l, 2, previa(true));
    EXPECT_EQ(le(QStringLiteral("stdin")), peloBotao);
    // The queue's name follows -d and the job's title follows -t. The option raw asks the print
    // system to pass the bytes on unchanged, which ESC/P commands need.
    EXPECT_EQ(QString::fromUtf8(le(QStringLiteral("args"))),
              QStringLiteral("-d\nEpson_LX300\n-o\nraw\n-t\nImpressão de Pedidos\n"));
    EXPECT_EQ(documento.pageCount(), 1);

    // lp refusing: an error naming the queue, never a print that passed.
    QFile(m_pasta.filePath(QStringLiteral("recusa"))).open(QIODevice::WriteOnly);
    // The print must throw; reaching the line after it is reported as a failure of the test.
    try {
        matricial(l, 2);
        ADD_FAILURE() << "a refused print passed";
    } catch (const erp::Error &e) {
        // What lp wrote on its error output ends the message, without its line break.
        EXPECT_EQ(e.message(),
                  QStringLiteral("Não foi possível imprimir na impressora matricial "
                                 "\"Epson_LX300\": lp: Forbidden"));
    }
}

// Two queue names are refused as settings, with the key and the value in the message; the third
// case has valid settings and fails only when the device is opened.
TEST_F(ImpressaoMatricialTest, ConfiguracaoInvalidaOuDispositivoAusenteEOErro)
{
    const qint64 k = pedido();
    item(k, 1, 10);
    struct Caso
    {
        const char *nome;
        QByteArray ini;
        // A part of the message: for the missing device the system's own reason follows it, and
        // its wording is not fixed here.
        QString mensagem;
    };
    // A queue named "-h" would be taken by `lp` as an option and not as a destination, so it has
    // to be refused before the command is run.
    const Caso casos[] = {
        {"queue read as an option",
         "[matricial]\nfila=-h\n",
         QStringLiteral("Configuração inválida em %1: matricial/fila = \"-h\"")
             .arg(m_pasta.filePath(QStringLiteral("nuvra.ini")))},
        {"queue with a blank",
         "[matricial]\nfila=\"sala 2\"\n",
         QStringLiteral("matricial/fila = \"sala 2\"")},
        {"device that is not there",
         "[matricial]\ndispositivo=" + QFile::encodeName(m_pasta.filePath(QStringLiteral("nada")))
             + "\n",
         QStringLiteral("Não foi possível imprimir na impressora matricial \"%1\": ")
             .arg(m_pasta.filePath(QStringLiteral("nada")))},
    };
    for (const Caso &caso : casos) {
        SCOPED_TRACE(caso.nome);
        configura(caso.ini);
        TF_DigitacaoPedido &l = listaDosPedidos(k);
        try {
            matricial(l, 1);
            ADD_FAILURE() << "printed";
        } catch (const erp::Error &e) {
            EXPECT_TRUE(e.message().contains(caso.mensagem)) << e.message().toStdString();
        }
        // The missing device must not be created by the attempt, or a mistyped path would turn
        // into an ordinary file that takes the jobs in silence.
        EXPECT_FALSE(QFileInfo::exists(m_pasta.filePath(QStringLiteral("nada"))));
    }
}

// When the selection holds no order, both buttons do nothing: no byte goes to the device and no
// preview opens.
TEST_F(ImpressaoMatricialTest, SemPedidosNadaSaiNemAPrevia)
{
    const qint64 k = pedido();
    item(k, 1, 10);
    TF_DigitacaoPedido &l = listaDosPedidos(k);
    for (const bool naPrevia : {false, true}) {
        SCOPED_TRACE(naPrevia);
        matricial(l, 2, [&](TF_DigitacaoPedidoParametroRelatorio &d) {
            // Cleared with the dialog already open, just before its button is pressed, so the
            // print query finds no order under key 2.
            LimpaClausulaIn(2);
            if (naPrevia)
                previa()(d);
            else
                d.B_Imprime->Click();
        });
        // The file made by the set-up is still empty, so not even the job's header was sent.
        EXPECT_TRUE(le(QStringLiteral("lp0")).isEmpty());
        EXPECT_FALSE(m_dialogs.modalRuns().contains(QStringLiteral("F_Preview")));
    }
}

// Each layout of the order print-out over an order of large figures: no field cut by its place
// or by the page's edge, no two fields of a line run together.
TEST_F(ImpressaoPedidoTest, ImpressoesLegiveis)
{
    const qint64 k = pedido();
    item(k, 61234.5, 1999.99);
    item(k, 2, 4, 0, {}, {}, QStringLiteral("U"), {}, produtoPeca);
    sql(QStringLiteral("UPDATE nuvra_ven.pedido SET observacao_pedido = 'Entregar cedo' "
                       "WHERE sequencial_pedido = $1"),
        {k});
    struct Caso
    {
        const char *nome;
        int formato;
    };
    // The two graphical layouts, 0 and 2. Inside this loop `c` is the case and hides the fixture's
    // member of the same name.
    for (const Caso &c :
         {Caso{"impressao-pedido-venda", 0}, Caso{"impressao-pedido-distribuicao", 2}}) {
        SCOPED_TRACE(c.nome);
        TF_DigitacaoPedido &l = listaDosPedidos(k);
        imprime(l, [&](TF_DigitacaoPedidoParametroRelatorio &d) {
            d.RadioGroup1->setItemIndex(c.formato);
            d.RadioGroup1Click();
        });
        checkPrint(documento, QString::fromLatin1(c.nome));
    }
}

} // namespace
} // namespace erp::test
