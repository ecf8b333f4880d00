/*
 * Drives the sales summary window and the windows reached from it, and checks their grids, charts,
 * print-outs and layout against a small scenario with known figures. The windows run modally, so a
 * test registers a script for each window before the click that opens it; the scripts then run
 * nested inside that click, and flags set in them prove that the windows opened. Previews are
 * caught the same way and their document is read back as PDF text. Scenario rows must be written
 * before the summary is opened, because opening it switches the session to the scenario's user.
 */
#include "DetalheFixture.h"

#include "core/Error.h"
#include "db/Query.h"
#include "forms/BaseForms.h"
#include "forms/RadioGroup.h"
#include "forms/U_PesquisaGlobal5.h"
#include "forms/U_Preview.h"
#include "orders/U_DigitacaoPedido.h"
#include "orders/U_DigitacaoPedidoDetalhe.h"
#include "report/ReportPreview.h"
#include "sales_summary/R_ResumoVendasLinhaProduto.h"
#include "sales_summary/U_ResumoVendasLinhaProduto.h"
#include "sales_summary/U_ResumoVendasLinhaProdutoConsultaLinha.h"
#include "sales_summary/U_ResumoVendasLinhaProdutoDetalhe.h"
#include "sales_summary/U_ResumoVendasLinhaProdutoDetalhePedido.h"
#include "sales_summary/U_ResumoVendasLinhaProdutoGraficoLinha.h"
#include "sales_summary/U_ResumoVendasLinhaProdutoGraficoProduto.h"
#include "support/LayoutCheck.h"
#include "ui/Clock.h"
#include "ui/Grid.h"

#include <QChart>
#include <QChartView>
#include <QCheckBox>
#include <QDateEdit>
#include <QHeaderView>
#include <QLabel>
#include <QLegend>
#include <QLegendMarker>
#include <QLineEdit>
#include <QPieSeries>
#include <QPieSlice>
#include <QPlainTextEdit>
#include <QPrinter>
#include <QProcess>
#include <QPushButton>
#include <QTabWidget>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>

using erp::Value;
using erp::test::CenarioVendas;
using erp::ui::Result;

namespace {

/// The text of a PDF file, pages separated by form feeds.
QString TextoPdf(const QString &arquivo)
{
    QProcess p;
    // Needs the pdftotext program on the path; "-" sends the text to standard output. If it cannot
    // start, the output is empty and the callers' checks for expected texts fail.
    p.start(QStringLiteral("pdftotext"), {arquivo, QStringLiteral("-")});
    p.waitForFinished(30000);
    // ligatures ("ﬁ") read back as their letters
    return QString::fromUtf8(p.readAllStandardOutput()).normalized(QString::NormalizationForm_KC);
}

// Counts pages by form feeds: pdftotext closes each page with one, the last included, so a
// document of two pages gives 2 and an empty text gives 0.
int PaginasPdf(const QString &texto)
{
    return int(texto.count(QLatin1Char('\f')));
}

/// The summary window over a scenario of two lines ("Bovinos" with two products and a return,
/// "Suínos" with one), searched for March 2031 as the scenario's user; the drill-down windows
/// open from it with their modal runs scripted.
class DetalheJanelaTest : public erp::test::DetalheTest
{
protected:
    // Picanha is sold in both Bovinos orders, with a weight of 30 in the first and 10 in the
    // second; cupim adds 4 in the first. The return takes 5 in weight and 40 in value off the
    // second order, which leaves 10 - 5 = 5 and 10 x 10 - 40 = 60 there. Suínos has a single
    // product with 100.
    void SetUp() override
    {
        // The base step creates the scenario `c`, which the lines below use.
        DetalheTest::SetUp();
        bovinos = c->linha(QStringLiteral("Bovinos"));
        picanha = c->produto(bovinos, QStringLiteral("KG"));
        cupim = c->produto(bovinos, QStringLiteral("UN"));
        suinos = c->linha(QStringLiteral("Suínos"));
        const qint64 primeiro = c->pedido();
        c->item(primeiro, picanha, 1, 30, 10, 10);
        c->item(primeiro, cupim, 2, 4, 5, 5);
        segundo = c->pedido();
        c->item(segundo, picanha, 1, 10, 10, 12);
        // A return hangs on an output invoice, so the second order gets its invoice first.
        c->devolucao(c->notaSaida(segundo), picanha, 1, 5, 40);
        c->item(c->pedido(), c->produto(suinos, QStringLiteral("KG")), 1, 100, 1, 1);
        m_pasta.setAutoRemove(true);
    }

    void TearDown() override
    {
        // The window goes first, while the scenario and the connection its query ran on still
        // exist. The global pointer does not own the window, so it is cleared to keep it from
        // pointing at freed memory.
        resumo.reset();
        F_ResumoVendasLinhaProduto = nullptr;
        DetalheTest::TearDown();
    }

    /// Opens the summary as the scenario's user; `antes` may change its filters before the search
    /// (which runs unless `pesquisa` is false) and the cursor goes to the line given.
    void abreResumo(const std::function<void(TF_ResumoVendasLinhaProduto &)> &antes = {},
                    qint64 linha = 0,
                    bool pesquisa = true)
    {
        // The session stays with the scenario's user when this function returns. A test that
        // writes to the tables afterwards has to call comoAdministrador first.
        c->comoUsuario();
        // The last argument makes the setting local to the transaction, so it disappears with the
        // test's rollback. It is set before the window is created, so the window starts with the
        // scenario's company in the session.
        DataBase().exec(QStringLiteral("SELECT set_config('nuvra.empresa', $1, true)"),
                        {QString::number(c->empresa)});
        // The new window is built before the old one is freed, since the argument is evaluated
        // first. The global is assigned after that, so it names the new window when a test opens
        // the summary several times in a loop.
        resumo.reset(erp::ui::create<TF_ResumoVendasLinhaProduto>(nullptr));
        F_ResumoVendasLinhaProduto = resumo.get();
        // The window is not put on screen here, so its show step is run by hand. mostraResumo
        // relies on this having happened.
        resumo->onShow();
        // The period is set after the show step, so nothing that step fills in can replace it, and
        // before `antes`, which may still change it.
        resumo->AdrockDateTimeEdit1->setDate(QDate(2031, 3, 1));
        resumo->AdrockDateTimeEdit2->setDate(QDate(2031, 3, 31));
        if (antes)
            antes(*resumo);
        if (!pesquisa)
            return;
        resumo->B_Localiza->Click();
        // The drill-down opens for the row under the cursor, so the cursor is placed explicitly; a
        // `linha` of 0 means Bovinos. A line missing from the result is a fatal failure here,
        // which also catches filters that exclude it by mistake.
        ASSERT_TRUE(resumo->Q_Consulta->locate(QStringLiteral("SEQUENCIAL_LINHA"),
                                               {Value(linha ? linha : bovinos)}));
    }

    /// Puts the searched summary on screen; its show step already ran when it was opened.
    void mostraResumo()
    {
        // The handler is taken out while the window is shown, so the show step does not run a
        // second time over the searched result, and is put back afterwards.
        auto mostra = std::exchange(resumo->onShow, nullptr);
        resumo->show();
        resumo->onShow = mostra;
    }

    /// Runs `verifica` inside the modal run of the window named `nome`; true when it ran.
    template<class T>
    void naJanela(const QString &nome, const std::function<void(T &)> &verifica)
    {
        // The script is copied into the handler because it runs later, when the window opens. What
        // the script itself captures by reference must therefore live until that click. The cast
        // is unchecked, so `nome` has to be the name of a window of type T. A test learns that the
        // script ran from a flag it sets itself.
        m_dialogs.onModal(nome, [verifica](QWidget *w) {
            verifica(*static_cast<T *>(w));
            return Result::Cancel;
        });
    }

    /// The document the next preview shows, written as a PDF; its text.
    void capturaPreview()
    {
        // The document is taken while the preview is still open and kept in the fixture, so it can
        // be read after the window has closed. Register this before the click that prints.
        m_dialogs.onModal(QStringLiteral("F_Preview"), [this](QWidget *w) {
            documento = static_cast<TF_Preview *>(w)->ppViewer1->document();
            return Result::Cancel;
        });
    }

    // Works on the document capturaPreview kept, so a print must have run before. The same file is
    // overwritten at each call. The page count of the PDF is compared with the document's own,
    // which also shows that pdftotext read the file completely.
    QString textoDoDocumento()
    {
        const QString arquivo = m_pasta.filePath(QStringLiteral("relatorio.pdf"));
        documento.writePdf(arquivo);
        const QString texto = TextoPdf(arquivo);
        EXPECT_EQ(PaginasPdf(texto), documento.pageCount());
        return texto;
    }

    // Owns the window under test; the global pointer of the same type just borrows it.
    std::unique_ptr<TF_ResumoVendasLinhaProduto> resumo;
    // One clock stands still at 9:00 on 14 March 2031, the scenario's default billing day, so what
    // reads it does not depend on the day the tests run. The other is left at its default.
    erp::ui::ScopedClocks relogios{{},
                                   erp::ui::fixedClock(QDateTime(QDate(2031, 3, 14), QTime(9, 0)))};
    // The last document a preview showed, held here beyond the life of the preview window.
    erp::report::Document documento;
    QTemporaryDir m_pasta;
    // Keys of the scenario's rows; `segundo` is the order with the return.
    qint64 bovinos = 0, suinos = 0, picanha = 0, cupim = 0, segundo = 0;
};

// A double click on the summary's grid opens the products of the current line. The window repeats
// the summary's filters in its header, and its footer totals must match the summary's row, so both
// are compared with the summary itself instead of with fixed figures.
TEST_F(DetalheJanelaTest, ProdutosDaLinhaDoResumo)
{
    abreResumo();
    bool abriu = false;
    naJanela<TF_ResumoVendasLinhaProdutoDetalhe>(
        QStringLiteral("F_ResumoVendasLinhaProdutoDetalhe"),
        [&](TF_ResumoVendasLinhaProdutoDetalhe &d) {
            abriu = true;
            // The global is set while the window runs and must be null again after it closes,
            // which is checked at the end of the test.
            EXPECT_EQ(F_ResumoVendasLinhaProdutoDetalhe, &d);
            EXPECT_EQ(d.caption(), QStringLiteral("Detalhe do Resumo de Vendas Linha Produto "));
            // isVisibleTo tells whether the button would show if the window did. isVisible would
            // be false for a window that is not on screen and so prove nothing.
            EXPECT_FALSE(d.B_Localiza->isVisibleTo(&d));
            EXPECT_EQ(d.b_detalhe->text(), QStringLiteral("&Pedidos"));
            EXPECT_TRUE(d.b_grafico->isVisibleTo(&d));
            EXPECT_EQ(d.Label15->text(),
                      QStringLiteral("%1 - Frigorífico do Teste").arg(c->empresa));
            EXPECT_EQ(d.Label6->text(), QStringLiteral("01/03/2031 à 31/03/2031"));
            EXPECT_EQ(d.Label7->text(), resumo->Label5->text());
            EXPECT_EQ(d.Label8->text(), resumo->Label6->text());
            EXPECT_EQ(d.Label10->text(), resumo->Label12->text());
            EXPECT_EQ(d.Label14->text(), resumo->Label18->text());
            EXPECT_EQ(d.Label12->text(), resumo->GrupoVendaCabecalho);
            // Only the end is compared, since the line's code is generated for each test.
            EXPECT_TRUE(d.DBText1->text().endsWith(QStringLiteral(" - Bovinos")));
            EXPECT_EQ(d.cxRadioGroup1->ItemIndex(), 0);
            EXPECT_FALSE(d.cxRadioGroup1->isEnabled());

            // Three items were sold in this line but picanha is in two orders, so they make two
            // rows: one for each product.
            ASSERT_EQ(d.Q_Produto->recordCount(), 2);
            const QStringList titulos = {"Código",
                                         "Produto",
                                         "Und",
                                         "Qtde",
                                         "Peso",
                                         "Peso Md. Diário",
                                         "(%) Peso",
                                         "R$ Venda",
                                         "R$ Tabela",
                                         "Preço Md.",
                                         "(%) Valor",
                                         "Prazo Md."};
            erp::ui::Grid *g = d.grdResumoProduto;
            // Fatal on purpose: with more columns than titles, the loop below would read past the
            // end of the list.
            ASSERT_EQ(g->columnCount(), titulos.size());
            for (int i = 0; i < g->columnCount(); ++i)
                EXPECT_EQ(g->column(i)->caption(), titulos[i]);
            // the products add up to the summary's line in the footer
            for (const char *campo : {"QUANTIDADE", "PESO", "VALOR", "VALORVENDA"}) {
                SCOPED_TRACE(campo);
                const QString nome = QString::fromLatin1(campo);
                // The sums are floating-point, and may be added in another order than the
                // summary's, so a tiny difference is allowed.
                EXPECT_NEAR(g->footerValue(g->columnByField(nome)->index()).toDouble(),
                            resumo->Q_Consulta->fieldByName(nome).asFloat(),
                            1e-9);
            }
            EXPECT_EQ(d.Q_Produto->fieldByName(QStringLiteral("PERCENTUAL_PESO")).displayFormat(),
                      QStringLiteral("0.0000"));
        });
    // The signal is emitted directly in place of a mouse event. It returns after the modal run has
    // ended, so the flag and the cleared global can be checked right away.
    emit resumo->grdResumoLinha->dblClick();
    EXPECT_TRUE(abriu);
    EXPECT_EQ(F_ResumoVendasLinhaProdutoDetalhe, nullptr);
}

// The operation kind of the summary, shown and disabled; hidden when a category list is
// considered, which then limits the products as it limits the summary.
TEST_F(DetalheJanelaTest, TipoDeOperacaoECategorias)
{
    // A third Bovinos product is sold only in an order of operation "R". Whether it shows up among
    // the products tells which operations the window let through.
    const qint64 remessa = c->categoria(QStringLiteral("R"));
    CenarioVendas::Pedido transferencia;
    transferencia.categoria = remessa;
    const qint64 outro = c->produto(bovinos, QStringLiteral("KG"));
    c->item(c->pedido(transferencia), outro, 1, 7, 1, 1);

    struct Caso
    {
        const char *nome;
        int operacao;
        bool considerar;
        int item;
        bool visivel;
        int produtos;
    };
    // The product counts follow from that extra order: sales alone give picanha and cupim, 2; with
    // transfers the third product joins them, 3; with only the "R" category considered it stands
    // alone, 1. An item of -1 means that no radio button is selected, which is how the detail
    // shows the summary's third choice.
    const Caso casos[] = {
        {"somente vendas", 0, false, 0, true, 2},
        {"vendas e transferências", 1, false, 1, true, 3},
        {"todas as categorias", 2, false, -1, true, 3},
        {"categoria considerada", 0, true, 0, false, 1},
    };
    for (const Caso &k : casos) {
        SCOPED_TRACE(k.nome);
        // The filters are set in this callback because it runs before the search; set later, they
        // would not be in the result the drill-down starts from.
        abreResumo([&](TF_ResumoVendasLinhaProduto &r) {
            r.cxRadioGroup1->setItemIndex(k.operacao);
            if (k.considerar) {
                r.CheckBox1->setChecked(true);
                r.Edit3->setText(QString::number(remessa));
            }
        });
        bool abriu = false;
        naJanela<TF_ResumoVendasLinhaProdutoDetalhe>(QStringLiteral(
                                                         "F_ResumoVendasLinhaProdutoDetalhe"),
                                                     [&](TF_ResumoVendasLinhaProdutoDetalhe &d) {
                                                         abriu = true;
                                                         EXPECT_EQ(d.cxRadioGroup1->isVisibleTo(&d),
                                                                   k.visivel);
                                                         // The selected item is compared only where the group
                                                         // can be seen, so the 0 in the last row of the table
                                                         // is not checked.
                                                         if (k.visivel) {
                                                             EXPECT_EQ(d.cxRadioGroup1->ItemIndex(),
                                                                       k.item);
                                                         }
                                                         EXPECT_EQ(d.Q_Produto->recordCount(),
                                                                   k.produtos);
                                                     });
        resumo->b_detalhe->Click();
        EXPECT_TRUE(abriu);
    }
}

// Without a search there is no line to drill into. The click must end in an error, and the error
// must come before the window is created: the script does not run and the global stays null.
TEST_F(DetalheJanelaTest, SemResultadoNoResumoNaoAbre)
{
    abreResumo({}, 0, false);
    bool abriu = false;
    naJanela<TF_ResumoVendasLinhaProdutoDetalhe>(QStringLiteral(
                                                     "F_ResumoVendasLinhaProdutoDetalhe"),
                                                 [&](TF_ResumoVendasLinhaProdutoDetalhe &) {
                                                     abriu = true;
                                                 });
    EXPECT_THROW(resumo->b_detalhe->Click(), erp::Error);
    EXPECT_FALSE(abriu);
    EXPECT_EQ(F_ResumoVendasLinhaProdutoDetalhe, nullptr);
}

// From a product to its orders: the header, one row per order (the return netted into its
// order), the title-click sort, the hand-off button and the print-out.
TEST_F(DetalheJanelaTest, PedidosDoProduto)
{
    abreResumo();
    bool abriu = false;
    // The script of the inner window is registered first, though it runs last: it has to be in
    // place when the product window's script clicks its button.
    naJanela<TF_ResumoVendasLinhaProdutoDetalhePedido>(
        QStringLiteral("F_ResumoVendasLinhaProdutoDetalhePedido"),
        [&](TF_ResumoVendasLinhaProdutoDetalhePedido &p) {
            abriu = true;
            EXPECT_EQ(p.caption(),
                      QStringLiteral("Detalhe do Resumo de Vendas Linha Produto  - Pedidos"));
            // The product window is still in its modal run below this one, so its global and its
            // cursor are valid here. The code is read from it because the scenario generates it.
            const qint64 codigo = F_ResumoVendasLinhaProdutoDetalhe->Q_Produto
                                      ->fieldByName(QStringLiteral("CODIGO_PRODUTO"))
                                      .asInteger();
            // Both places take the same code, as the scenario names a product after it: code 1234
            // reads "1234 - Produto 1234".
            EXPECT_EQ(p.Label16->text(), QStringLiteral("%1 - Produto %1").arg(codigo));
            EXPECT_EQ(p.Label7->text(), QStringLiteral("01/03/2031 à 31/03/2031"));
            EXPECT_EQ(p.Label17->text(), resumo->GrupoEmpresaCabecalho);
            // Picanha was sold in two orders. The return does not make a third row.
            ASSERT_EQ(p.Q_Pedidos->recordCount(), 2);
            ASSERT_TRUE(p.Q_Pedidos->locate(QStringLiteral("SEQUENCIAL_PEDIDO"), {Value(segundo)}));
            // The order weighed 10 and 5 came back, so 5,0 remains; its value is 10 x 10 = 100
            // less the 40 returned, 60,00.
            EXPECT_EQ(p.Q_Pedidos->fieldByName(QStringLiteral("PESO")).displayText(),
                      QStringLiteral("5,0"));
            EXPECT_EQ(p.Q_Pedidos->fieldByName(QStringLiteral("VALOR_TOTAL")).displayText(),
                      QStringLiteral("60,00"));

            EXPECT_TRUE(p.b_detalhe->isEnabled());
            // The other state of this button carries a hint that the order window is not
            // available. Its absence shows that the order window is linked into this test.
            EXPECT_NE(p.b_detalhe->toolTip(),
                      QStringLiteral("Janela de pedidos não disponível neste módulo"));

            // Sorting changes the statement and the rows are read again, so the cursor is moved to
            // the start before looking. By weight the order with the return, 5, comes before the
            // first order, 30.
            emit p.DBGrid1->titleClicked(p.DBGrid1->columnByField(QStringLiteral("PESO")));
            EXPECT_TRUE(p.Q_Pedidos->sqlText().endsWith(QStringLiteral("ORDER BY \"peso\"")));
            ASSERT_EQ(p.Q_Pedidos->recordCount(), 2);
            p.Q_Pedidos->first();
            EXPECT_EQ(p.Q_Pedidos->fieldByName(QStringLiteral("SEQUENCIAL_PEDIDO")).asInteger(),
                      segundo);

            // The capture must be in place before the print button is clicked, since the preview
            // runs modally inside that click.
            capturaPreview();
            p.b_imprime->Click();
            const QString texto = textoDoDocumento();
            EXPECT_EQ(documento.pageCount(), 1);
            for (const QString &esperado :
                 {QStringLiteral("Resumo de Vendas por Linha de Produto - Pedidos"),
                  QStringLiteral("Empresa: %1 - Frigorífico do Teste").arg(c->empresa),
                  QStringLiteral("Produto: %1 - Produto %1").arg(codigo),
                  QStringLiteral("Categoria:"),
                  QStringLiteral("Somente Vendas"),
                  QStringLiteral("Valor Total"),
                  QStringLiteral("Nuvra - Sistemas Corporativos - RB"),
                  QStringLiteral("Pag.:")}) {
                EXPECT_TRUE(texto.contains(esperado)) << esperado.toStdString() << "\n"
                                                      << texto.toStdString();
            }
        });
    naJanela<TF_ResumoVendasLinhaProdutoDetalhe>(
        QStringLiteral("F_ResumoVendasLinhaProdutoDetalhe"),
        [&](TF_ResumoVendasLinhaProdutoDetalhe &d) {
            // The orders shown are those of the product under the cursor, so the cursor goes to
            // picanha, the one with two orders.
            ASSERT_TRUE(d.Q_Produto->locate(QStringLiteral("SEQUENCIAL_PRODUTO"), {Value(picanha)}));
            d.b_detalhe->Click();
        });
    resumo->b_detalhe->Click();
    EXPECT_TRUE(abriu);
    EXPECT_EQ(F_ResumoVendasLinhaProdutoDetalhePedido, nullptr);
    // One click must open the order list exactly once.
    EXPECT_EQ(m_dialogs.modalRuns().count(
                  QStringLiteral("F_ResumoVendasLinhaProdutoDetalhePedido")),
              1);
}

// "&Detalhes" of the order drill-down: the order in the order window, view-only, on the order's
// company; nothing opens for an order the list does not show (emitted at a time of day); a failure
// frees the list and the window before it reaches the caller.
TEST_F(DetalheJanelaTest, PedidoNaJanelaDoPedido)
{
    // The order belongs to a second company, while the session's company is the scenario's own.
    // That makes visible whether the order window follows the order or the session.
    const qint64 outra = c->novaEmpresa(QStringLiteral("Filial do Teste"));
    // Each company gets a parameter row; ON CONFLICT DO NOTHING accepts one that is already there.
    c->sql(QStringLiteral("INSERT INTO nuvra_ven.parametros (codigo_empresa) VALUES ($1), ($2) "
                          "ON CONFLICT DO NOTHING"),
           {c->empresa, outra});
    CenarioVendas::Pedido naFilial;
    naFilial.empresa = outra;
    const qint64 pedido = c->pedido(naFilial);
    c->item(pedido, picanha, 1, 20, 10, 10);
    // Puts the order in a known state: issued at midnight, numbered by its key and open. The
    // freight of 50 is a marker that is read again after each case, to show that looking at the
    // order did not change it.
    c->sql(QStringLiteral(
               "UPDATE nuvra_ven.pedido SET data_emissao = date_trunc('day', data_emissao), "
               "numero_pedido = sequencial_pedido, fechado = 0, valor_frete = 50, "
               "cobrar_frete_venda = 0 WHERE sequencial_pedido = $1"),
           {pedido});

    struct Caso
    {
        const char *nome;
        bool meiaNoite;
        bool falha;
    };
    // The failing case has to stay last: it renames a column and nothing in the loop renames it
    // back, so a case after it would run against the altered table. The rename ends with the
    // test's rollback.
    const Caso casos[] = {{"aberto", true, false},
                          {"emitido com hora", false, false},
                          {"falha", true, true}};
    for (const Caso &k : casos) {
        SCOPED_TRACE(k.nome);
        c->comoAdministrador();
        // Moves the issue time from midnight to 10:00, the state in which the list does not show
        // the order. The end of the pass takes it back to midnight for the next case.
        if (!k.meiaNoite)
            c->sql(QStringLiteral(
                       "UPDATE nuvra_ven.pedido SET data_emissao = data_emissao + interval "
                       "'10 hours' WHERE sequencial_pedido = $1"),
                   {pedido});
        if (k.falha)
            c->sql(QStringLiteral(
                "ALTER TABLE nuvra_ven.item_pedido RENAME COLUMN rotulo TO rotulo_antigo"));
        bool abriu = false;
        m_dialogs.onModal(QStringLiteral("F_DigitacaoPedidoDetalhe"), [&](QWidget *w) {
            abriu = true;
            auto &j = *static_cast<TF_DigitacaoPedidoDetalhe *>(w);
            // The list window is alive while the order window runs on top of it, so its global can
            // be read here.
            EXPECT_EQ(F_DigitacaoPedido->origem, QStringLiteral("CO"));
            EXPECT_TRUE(j.lblEmpresa->text().endsWith(QStringLiteral(" Filial do Teste")))
                << j.lblEmpresa->text().toStdString();
            // View-only means that leaving and looking up the payment status work, while saving
            // and the edit field are disabled.
            EXPECT_TRUE(j.B_Sair->isEnabled());
            EXPECT_TRUE(j.btnSituacaoPagamento->isEnabled());
            EXPECT_FALSE(j.B_Grava->isEnabled());
            EXPECT_FALSE(j.DBEdit1->isEnabled());
            j.B_Sair->Click();
            return Result::Cancel;
        });
        naJanela<TF_ResumoVendasLinhaProdutoDetalhePedido>(
            QStringLiteral("F_ResumoVendasLinhaProdutoDetalhePedido"),
            [&](TF_ResumoVendasLinhaProdutoDetalhePedido &p) {
                ASSERT_TRUE(
                    p.Q_Pedidos->locate(QStringLiteral("SEQUENCIAL_PEDIDO"), {Value(pedido)}));
                // The double click and the button lead to the same window. The failing case uses
                // the button and expects the exception to pass out of the click.
                if (k.falha)
                    EXPECT_THROW(p.b_detalhe->Click(), std::exception);
                else
                    emit p.DBGrid1->dblClick();
                // Both globals must be null whichever way the case ended, after a normal close,
                // without any order window or after an exception.
                EXPECT_EQ(F_DigitacaoPedido, nullptr);
                EXPECT_EQ(F_DigitacaoPedidoDetalhe, nullptr);
                // the summary's companies are back under the key the list borrowed
                EXPECT_EQ(c->sql(QStringLiteral(
                                     "SELECT string_agg(numero::text, ',' ORDER BY numero) "
                                     "FROM nuvra.clausula_in WHERE chave = 2"))
                              .toString(),
                          QStringLiteral("%1,%2")
                              .arg(std::min(c->empresa, outra))
                              .arg(std::max(c->empresa, outra)));
            });
        naJanela<TF_ResumoVendasLinhaProdutoDetalhe>(
            QStringLiteral("F_ResumoVendasLinhaProdutoDetalhe"),
            [&](TF_ResumoVendasLinhaProdutoDetalhe &d) {
                ASSERT_TRUE(
                    d.Q_Produto->locate(QStringLiteral("SEQUENCIAL_PRODUTO"), {Value(picanha)}));
                d.b_detalhe->Click();
            });
        // Both companies go into the memo, one per line. With the scenario's company alone the
        // branch's order would not be in the list.
        abreResumo([&](TF_ResumoVendasLinhaProduto &r) {
            r.dbeEmpresa->setPlainText(QStringLiteral("%1\n%2").arg(c->empresa).arg(outra));
        });
        resumo->b_detalhe->Click();
        // The order window opens in the first case only: the second has an issue time and the
        // third fails.
        EXPECT_EQ(abriu, k.meiaNoite && !k.falha);
        // Opening the summary left the session with the scenario's user; the check and the update
        // below run as administrator.
        c->comoAdministrador();
        EXPECT_EQ(
            c->sql(QStringLiteral(
                       "SELECT valor_frete FROM nuvra_ven.pedido WHERE sequencial_pedido = $1"),
                   {pedido})
                .toDouble(),
            50);
        if (!k.meiaNoite)
            c->sql(QStringLiteral(
                       "UPDATE nuvra_ven.pedido SET data_emissao = date_trunc('day', data_emissao) "
                       "WHERE sequencial_pedido = $1"),
                   {pedido});
    }
    // None of the three cases may show a message, not even the one where nothing opens.
    EXPECT_TRUE(m_dialogs.messages().isEmpty());
}

// The product print-out: the header of the drill-down, the operation marks and, with many
// products, more than one page.
TEST_F(DetalheJanelaTest, ImpressaoDosProdutos)
{
    const qint64 cheia = c->linha(QStringLiteral("Miúdos"));
    const qint64 pedido = c->pedido();
    // Seventy products with weights from 1 to 70, enough rows to push the print-out onto a second
    // page.
    for (int i = 0; i < 70; ++i)
        c->item(pedido, c->produto(cheia, QStringLiteral("KG")), 1, 1 + i, 1, 1);
    // Item 1 is sales with transfers, so of the two marks on the print-out that one must be
    // checked and the other not. The line is passed as well, because the cursor would otherwise go
    // to Bovinos.
    abreResumo([](TF_ResumoVendasLinhaProduto &r) { r.cxRadioGroup1->setItemIndex(1); }, cheia);
    naJanela<TF_ResumoVendasLinhaProdutoDetalhe>(
        QStringLiteral("F_ResumoVendasLinhaProdutoDetalhe"),
        [&](TF_ResumoVendasLinhaProdutoDetalhe &d) {
            capturaPreview();
            d.b_imprime->Click();
            auto *vendas = d.Relatorio.RB_Relatorio.find<erp::report::CheckMark>(
                QStringLiteral("ckSomenteVendas"));
            auto *transferencias = d.Relatorio.RB_Relatorio.find<erp::report::CheckMark>(
                QStringLiteral("ckVendasTransferencias"));
            // The lookup by name gives pointers, so both are checked before they are used below.
            ASSERT_TRUE(vendas && transferencias);
            EXPECT_FALSE(vendas->isChecked());
            EXPECT_TRUE(transferencias->isChecked());
        });
    resumo->b_detalhe->Click();
    const QString texto = textoDoDocumento();
    EXPECT_GE(documento.pageCount(), 2);
    for (const QString &esperado :
         {QStringLiteral("Resumo de Vendas por Linha de Produto"),
          QStringLiteral("Periodo de"),
          QStringLiteral("01/03/2031"),
          QStringLiteral("Empresa: %1 - Frigorífico do Teste").arg(c->empresa),
          QStringLiteral("Grupo de Venda: <Todas>"),
          QStringLiteral("Agente de Vendas:"),
          QStringLiteral("Linha: %1 - Miúdos")
              .arg(c->sql(QStringLiteral(
                              "SELECT to_char(codigo_linha, 'FM000') FROM nuvra_ven.linha "
                              "WHERE sequencial_linha = $1"),
                          {cheia})
                       .toString()),
          QStringLiteral("Vendas e Transferências"),
          QStringLiteral("KG TOTAL"),
          QStringLiteral("BRIVANTA Software"),
          QStringLiteral("Usuário:"),
          c->usuario,
          QStringLiteral("Página:")}) {
        EXPECT_TRUE(texto.contains(esperado)) << esperado.toStdString();
    }
    // the header repeats on every page
    EXPECT_EQ(texto.count(QStringLiteral("Resumo de Vendas por Linha de Produto")),
              documento.pageCount());
}

// The summary print-out: filter texts and check marks, the sales groups of the memo checked
// first, and the search run again when the company memo changed.
TEST_F(DetalheJanelaTest, ImpressaoDoResumo)
{
    const qint64 grupo = c->grupo(QStringLiteral("Grupo Leste"));
    // Code 999999 is typed but the box that makes the category count, CheckBox1, is not ticked
    // here. The search still has to find Bovinos, and the code appears on paper as text only.
    abreResumo([](TF_ResumoVendasLinhaProduto &r) {
        r.CheckBox5->setChecked(true);
        r.cbxDesconsiderarDevolucoes->setChecked(true);
        r.CheckBox4->setChecked(true);
        r.Edit3->setText(QStringLiteral("999999"));
    });
    // Changed after the search, so the print has to read the memo itself; the label and the
    // printed header must show the new group.
    resumo->dbeGrupoVenda->setPlainText(QString::number(grupo));
    capturaPreview();
    resumo->b_imprime->Click();
    // the print-out lives with its window
    TR_ResumoVendasLinhaProduto &impressao = TR_ResumoVendasLinhaProduto::Do(*resumo);
    EXPECT_EQ(impressao.parent(), resumo.get());
    EXPECT_EQ(resumo->Label16->text(), QString::number(grupo));
    EXPECT_EQ(resumo->GrupoVenda, 1);
    struct Marca
    {
        const char *nome;
        bool visivel, marcada;
    };
    // A mark can be on the paper and empty. Visibility and state are therefore compared apart, so
    // that a missing mark is not taken for an unchecked one.
    for (const Marca &m : {Marca{"ckOutrasCategorias", true, false},
                           Marca{"ckSomenteVendas", true, true},
                           Marca{"ckVendasTransferencias", true, false},
                           Marca{"ckConsiderarRede", true, true},
                           Marca{"ckDesconsiderarDevolucoes", true, true},
                           Marca{"ckDescontarAcordo", true, false}}) {
        SCOPED_TRACE(m.nome);
        auto *marca = impressao.Relatorio.RB_Relatorio.find<erp::report::CheckMark>(
            QString::fromLatin1(m.nome));
        ASSERT_TRUE(marca);
        EXPECT_EQ(marca->isVisible(), m.visivel);
        EXPECT_EQ(marca->isChecked(), m.marcada);
    }
    const QString texto = textoDoDocumento();
    EXPECT_EQ(documento.pageCount(), 1);
    for (const QString &esperado :
         {QStringLiteral("Resumo de Vendas por Linha de Produto"),
          QStringLiteral("Empresa: %1 - Frigorífico do Teste").arg(c->empresa),
          QStringLiteral("Grupo de Venda: %1").arg(grupo),
          QStringLiteral("Região de Venda: <Todas>"),
          QStringLiteral("Categoria: 999999"),
          QStringLiteral("Linha:"),
          QStringLiteral("Outras Categorias"),
          QStringLiteral("Considerar Rede"),
          QStringLiteral("Linha do Produto"),
          QStringLiteral("R$ TOTAL"),
          QStringLiteral("BRIVANTA Software")}) {
        EXPECT_TRUE(texto.contains(esperado)) << esperado.toStdString();
    }
    // No order uses the new sales group, so the line on paper comes from the search made before
    // the memo changed: a new group alone does not run the search again.
    EXPECT_TRUE(texto.contains(QStringLiteral("Bovinos")));
}

TEST_F(DetalheJanelaTest, ImpressaoDoResumoRefazPesquisaOuRecusaGrupo)
{
    // The branch has no orders, so a repeated search shows itself by an empty result. The other
    // key is fresh from the sequence of unique keys and was never written as a group.
    const qint64 filial = c->novaEmpresa(QStringLiteral("Filial Norte"));
    const qint64 inexistente = c->chave();
    abreResumo();
    // Two rows, Bovinos and Suínos, are the starting point from which the print must arrive at
    // none.
    ASSERT_EQ(resumo->Q_Consulta->recordCount(), 2);

    // only the company memo changed: the print searches again first, for the other company
    resumo->dbeEmpresa->setPlainText(QString::number(filial));
    capturaPreview();
    resumo->b_imprime->Click();
    EXPECT_EQ(resumo->Q_Consulta->recordCount(), 0);
    EXPECT_EQ(resumo->GrupoEmpresaCabecalho, QStringLiteral("%1 - Filial Norte").arg(filial));
    EXPECT_TRUE(
        textoDoDocumento().contains(QStringLiteral("Empresa: %1 - Filial Norte").arg(filial)));

    // an unknown sales group stops the print before the preview
    m_dialogs.clearRecords();
    resumo->dbeGrupoVenda->setPlainText(QString::number(inexistente));
    // The abort leaves the click after the message was shown. The focus must then be on the memo
    // with the wrong group, so the user can correct it.
    EXPECT_THROW(resumo->b_imprime->Click(), erp::Abort);
    ASSERT_EQ(m_dialogs.messages().size(), 1);
    EXPECT_EQ(m_dialogs.lastMessage().text,
              QStringLiteral("Grupo de Venda (%1) não cadastrada!").arg(inexistente));
    EXPECT_EQ(m_dialogs.lastMessage().icon, erp::ui::Icon::Error);
    EXPECT_EQ(resumo->activeControl(), resumo->dbeGrupoVenda);
    EXPECT_FALSE(m_dialogs.modalRuns().contains(QStringLiteral("F_Preview")));
}

// The line chart: searched first when the memo does not match the last search, one slice per
// line on each of the five tabs, values or shares as marks, and the active tab printed.
TEST_F(DetalheJanelaTest, GraficoDasLinhas)
{
    // Starts with an empty company list and no search, so the chart button has to fill the list
    // and search by itself.
    c->empresasNaLista({});
    abreResumo({}, 0, false);
    bool abriu = false;
    naJanela<TF_ResumoVendasLinhaProdutoGraficoLinha>(
        QStringLiteral("F_ResumoVendasLinhaProdutoGraficoLinha"),
        [&](TF_ResumoVendasLinhaProdutoGraficoLinha &g) {
            abriu = true;
            EXPECT_EQ(g.caption(), QStringLiteral("Resumo de Vendas por Linha e Produto"));
            EXPECT_EQ(g.Graficos.PageControl1->currentIndex(), 0);
            struct Aba
            {
                const char *aba;
                const char *titulo;
                const char *campo;
                bool percentual;
            };
            // One row per tab, in tab order. The share tab draws the same field as the average tab
            // and differs only in its marks.
            const Aba abas[] = {
                {"Peso", "Análise de Vendas em Kg por Linha de Produtos", "PESO", false},
                {"Média", "Média de Vendas Diária em Kg por Linha de Produtos", "PESO_MEDIO", false},
                {"Percentual",
                 "Percentual de Venda Diária em Relação Kg por Linha e Produtos",
                 "PESO_MEDIO",
                 true},
                {"Valor", "Análise de Vendas em Valores por Linha de Produtos", "VALOR", false},
                {"Prazo Médio",
                 "Análise de Vendas em Prazo Médio por Linha de Produtos",
                 "PRAZO_MEDIO",
                 false},
            };
            erp::db::Query &q = *resumo->Q_Consulta;
            ASSERT_EQ(q.recordCount(), 2);
            for (int i = 0; i < 5; ++i) {
                SCOPED_TRACE(abas[i].aba);
                const PaginaGrafico &p = g.Graficos.Paginas[size_t(i)];
                EXPECT_EQ(g.Graficos.PageControl1->tabText(i), QString::fromUtf8(abas[i].aba));
                EXPECT_EQ(p.DBChart->chart()->title(), QString::fromUtf8(abas[i].titulo));
                // Fatal because the loops below read the slices and rows by position.
                ASSERT_EQ(p.Series->count(), 2);
                // The total is needed before the slices are compared, as a share refers to the
                // whole tab.
                double soma = 0;
                for (int r = 0; r < 2; ++r)
                    soma += q.valueAt(r, q.fieldByName(QString::fromLatin1(abas[i].campo)).index())
                                .toDouble();
                const QList<QLegendMarker *> legenda = p.DBChart->chart()->legend()->markers(
                    p.Series);
                // Slice, legend marker and query row share one index, so this also checks that the
                // chart keeps the order of the rows. On the share tab the slice still holds the
                // plain value and only the text is a percentage: values 1 and 3 add up to 4,
                // giving marks of 25 and 75 on slices of 1 and 3.
                for (int r = 0; r < 2; ++r) {
                    const double valor
                        = q.valueAt(r, q.fieldByName(QString::fromLatin1(abas[i].campo)).index())
                              .toDouble();
                    QPieSlice *fatia = p.Series->slices().at(r);
                    EXPECT_NEAR(fatia->value(), valor, 1e-9);
                    const QString marca = GraficosResumoVendas::Marca(abas[i].percentual
                                                                          ? valor * 100 / soma
                                                                          : valor,
                                                                      abas[i].percentual);
                    EXPECT_EQ(fatia->label(), marca);
                    // The legend shows the line's name, two spaces and the same mark as the slice.
                    EXPECT_EQ(legenda.at(r)->label(),
                              q.valueAt(r, q.fieldByName(QStringLiteral("LINHA")).index()).toString()
                                  + QStringLiteral("  ") + marca);
                }
            }
            // Each tab is printed to a file of its own. The titles of the other four must be
            // missing, which proves that the active tab alone was printed.
            for (int i = 0; i < 5; ++i) {
                SCOPED_TRACE(i);
                g.Graficos.PageControl1->setCurrentIndex(i);
                QPrinter impressora(QPrinter::HighResolution);
                impressora.setOutputFormat(QPrinter::PdfFormat);
                const QString arquivo = m_pasta.filePath(QStringLiteral("grafico%1.pdf").arg(i));
                impressora.setOutputFileName(arquivo);
                g.Graficos.ImprimeAbaAtiva(impressora);
                const QString texto = TextoPdf(arquivo);
                EXPECT_TRUE(texto.contains(QString::fromUtf8(abas[i].titulo)));
                for (int j = 0; j < 5; ++j) {
                    if (j != i) {
                        EXPECT_FALSE(texto.contains(QString::fromUtf8(abas[j].titulo)));
                    }
                }
            }
        });
    resumo->b_grafico->Click();
    EXPECT_TRUE(abriu);
    // The click has searched as a side effect, so the summary's query is open now although the
    // test never searched.
    EXPECT_TRUE(resumo->Q_Consulta->isActive());
    EXPECT_EQ(F_ResumoVendasLinhaProdutoGraficoLinha, nullptr);
}

// Marks of large figures on slices of about a half each stand beside the pie, where Qt cut them
// short ("540...."): on every tab of both charts, each shown mark is whole and on the picture.
TEST_F(DetalheJanelaTest, GraficosComMarcasInteiras)
{
    // The figures make both charts split nearly in half. The two Bovinos products add 540123.45 +
    // 529876.55 = 1070000, the same as the Suínos product, so the lines are about even; within
    // Bovinos the products have about 50.5 and 49.5 percent.
    c->item(c->pedido(), picanha, 1, 540123.45, 1000.01, 1000.01);
    c->item(c->pedido(), cupim, 1, 529876.55, 999.99, 999.99);
    c->item(c->pedido(), c->produto(suinos, QStringLiteral("KG")), 1, 1070000, 1000, 1000);
    // Shared by both charts. It activates each tab before checking, as the window check looks at
    // what is on screen, and numbers the names so that a failure tells the tab.
    const auto verificaAbas = [](QWidget *w, GraficosResumoVendas &g, const QString &nome) {
        for (int i = 0; i < g.PageControl1->count(); ++i) {
            g.PageControl1->setCurrentIndex(i);
            erp::test::checkWindow(w, QStringLiteral("%1-%2").arg(nome).arg(i));
            // the large figures are there to be seen whole
            const QList<QPieSlice *> fatias = g.Paginas[size_t(i)].Series->slices();
            // Without this the layout check could pass on a chart that simply hides its marks.
            EXPECT_TRUE(std::any_of(fatias.begin(), fatias.end(), [](const QPieSlice *f) {
                return f->isLabelVisible();
            }));
        }
    };
    abreResumo();
    // The summary is really shown here, since the chart windows are judged by what they look like
    // on screen.
    mostraResumo();
    bool linhas = false;
    m_dialogs.onModal(QStringLiteral("F_ResumoVendasLinhaProdutoGraficoLinha"), [&](QWidget *w) {
        linhas = true;
        verificaAbas(w,
                     static_cast<TF_ResumoVendasLinhaProdutoGraficoLinha *>(w)->Graficos,
                     QStringLiteral("grafico-linhas-inteiro"));
        return Result::Cancel;
    });
    resumo->b_grafico->Click();
    EXPECT_TRUE(linhas);

    bool produtos = false;
    naJanela<TF_ResumoVendasLinhaProdutoDetalhe>(
        QStringLiteral("F_ResumoVendasLinhaProdutoDetalhe"),
        [&](TF_ResumoVendasLinhaProdutoDetalhe &d) {
            // Registered from inside the product window's script, just before the click that needs
            // it.
            m_dialogs
                .onModal(QStringLiteral("F_ResumoVendasLinhaProdutoGraficoProduto"), [&](QWidget *w) {
                    produtos = true;
                    verificaAbas(w,
                                 static_cast<TF_ResumoVendasLinhaProdutoGraficoProduto *>(w)
                                     ->Graficos,
                                 QStringLiteral("grafico-produtos-inteiro"));
                    return Result::Cancel;
                });
            d.b_grafico->Click();
        });
    resumo->b_detalhe->Click();
    EXPECT_TRUE(produtos);
}

// The product chart of a line of eleven products: nine slices and "OUTROS" with the other two;
// its marks and legend on the share tab.
TEST_F(DetalheJanelaTest, GraficoDosProdutos)
{
    const qint64 linha = c->linha(QStringLiteral("Aves"));
    const qint64 pedido = c->pedido();
    // The weights run 110, 100, 90 down to 10 and add up to 660. The nine largest, 110 to 30, keep
    // their slices; the last two, 20 and 10, fall into "OUTROS".
    for (int i = 0; i < 11; ++i)
        c->item(pedido, c->produto(linha, QStringLiteral("KG")), 1, 110 - 10 * i, 1, 1);
    abreResumo({}, linha);
    bool abriu = false;
    naJanela<TF_ResumoVendasLinhaProdutoGraficoProduto>(
        QStringLiteral("F_ResumoVendasLinhaProdutoGraficoProduto"),
        [&](TF_ResumoVendasLinhaProdutoGraficoProduto &g) {
            abriu = true;
            EXPECT_EQ(g.Graficos.Paginas[2].DBChart->chart()->title(),
                      QStringLiteral("Percentual de Venda Diária em KG por Produto"));
            // Nine products and the collective slice make ten on each tab.
            for (const PaginaGrafico &p : g.Graficos.Paginas)
                ASSERT_EQ(p.Series->count(), 10);
            QPieSeries *peso = g.Graficos.Paginas[0].Series;
            EXPECT_NEAR(peso->slices().at(0)->value(), 110, 1e-9);
            // The collective slice is the last one and holds 20 + 10 = 30. The ninth product also
            // weighs 30, so the legend text below is what tells the two apart.
            EXPECT_NEAR(peso->slices().at(9)->value(), 30, 1e-9);
            const QList<QLegendMarker *> legenda
                = g.Graficos.Paginas[0].DBChart->chart()->legend()->markers(peso);
            EXPECT_EQ(legenda.at(9)->label(), QStringLiteral("OUTROS  30,00"));
            QPieSeries *percentual = g.Graficos.Paginas[2].Series;
            // 30 of 660 is 4.545 percent, shown rounded to two decimals with a comma.
            EXPECT_EQ(percentual->slices().at(9)->label(), QStringLiteral("4,55 %"));
        });
    naJanela<TF_ResumoVendasLinhaProdutoDetalhe>(
        QStringLiteral("F_ResumoVendasLinhaProdutoDetalhe"),
        [](TF_ResumoVendasLinhaProdutoDetalhe &d) {
            d.b_grafico->Click();
            // The query behind the chart stays open after the chart window has gone, while that
            // window's global is null.
            EXPECT_TRUE(d.Q_Grafico->isActive());
            EXPECT_EQ(F_ResumoVendasLinhaProdutoGraficoProduto, nullptr);
        });
    resumo->b_detalhe->Click();
    EXPECT_TRUE(abriu);
}

// The road summary → products → orders with every window shown and its events run: each window's
// layout comes to rest, also with the product grid just as high as its rows (where the footer
// decides whether a scroll bar shows), and the road comes back to the summary.
TEST_F(DetalheJanelaTest, CaminhoAtePedidosAssenta)
{
    const qint64 pedido = c->pedido();
    // Thirty more products give the grid enough rows for its height to matter in the resizing
    // below.
    for (int i = 0; i < 30; ++i)
        c->item(pedido, c->produto(bovinos, QStringLiteral("KG")), 1, 10 + i, 1, 1);
    abreResumo();
    mostraResumo();
    EXPECT_TRUE(erp::test::layoutSettles(resumo.get()));
    bool chegou = false;
    naJanela<TF_ResumoVendasLinhaProdutoDetalhePedido>(
        QStringLiteral("F_ResumoVendasLinhaProdutoDetalhePedido"),
        [&](TF_ResumoVendasLinhaProdutoDetalhePedido &p) {
            chegou = true;
            EXPECT_TRUE(erp::test::layoutSettles(&p));
        });
    naJanela<TF_ResumoVendasLinhaProdutoDetalhe>(
        QStringLiteral("F_ResumoVendasLinhaProdutoDetalhe"),
        [&](TF_ResumoVendasLinhaProdutoDetalhe &d) {
            ASSERT_TRUE(erp::test::layoutSettles(&d));
            erp::ui::Grid *g = d.findChild<erp::ui::Grid *>();
            ASSERT_NE(g, nullptr);
            // Height of all rows together, taken once before the window is resized.
            const int linhas = g->verticalHeader()->length();
            // Tries heights just below, at and just above the point where all rows fit; there a
            // scroll bar that appears can change the space that made it appear.
            for (const int folga : {-30, -12, -6, 0, 6}) {
                SCOPED_TRACE(folga);
                // Grows or shrinks the window by what the visible grid area lacks. With rows of
                // 660, a visible area of 400, a window of 600 and a margin of -12, the new height
                // is 600 + 660 - 12 - 400 = 848. If the grid takes the whole change, it becomes
                // 648, 12 short of its rows.
                d.resize(d.width(), d.height() + linhas + folga - g->viewport()->height());
                EXPECT_TRUE(erp::test::layoutSettles(&d));
            }
            ASSERT_TRUE(d.Q_Produto->locate(QStringLiteral("SEQUENCIAL_PRODUTO"), {Value(picanha)}));
            d.b_detalhe->Click();
        });
    resumo->b_detalhe->Click();
    EXPECT_TRUE(chegou);
    EXPECT_EQ(F_ResumoVendasLinhaProdutoDetalhe, nullptr);
}

// Every window of the summary's road, shown at its own size over the scenario, and every
// print-out: whole texts, no controls over each other, no literal mnemonics. A row names the
// window, how to reach it and what of it may be shown cut.
TEST_F(DetalheJanelaTest, JanelasEImpressoesLegiveis)
{
    using Abre = std::function<void(const std::function<void(QWidget *)> &)>;
    // Opens the product window from the summary and runs `f` in it. Windows further down are
    // reached by registering their script inside `f` and clicking there.
    const auto noProduto =
        [this](const std::function<void(TF_ResumoVendasLinhaProdutoDetalhe &)> &f) {
            naJanela<TF_ResumoVendasLinhaProdutoDetalhe>(QStringLiteral(
                                                             "F_ResumoVendasLinhaProdutoDetalhe"),
                                                         f);
            resumo->b_detalhe->Click();
        };
    // Makes an opener for a window that is one step from the summary. Nothing is registered yet:
    // that happens when the returned function is called with the check, followed at once by the
    // action that opens the window.
    const auto emModal = [this](const char *nome, const std::function<void()> &abre) {
        return [this, nome, abre](const std::function<void(QWidget *)> &verifica) {
            m_dialogs.onModal(QString::fromLatin1(nome), [verifica](QWidget *w) {
                verifica(w);
                return Result::Cancel;
            });
            abre();
        };
    };
    struct Linha
    {
        const char *nome;
        Abre abre;
        // Grid columns, written as grid.field, whose texts may be shown cut.
        QStringList podeCortar;
    };
    // The openers hold references to noProduto and to this fixture, so they can be built before
    // the summary exists; it is opened further down, before the loop calls them.
    const Linha linhas[] = {
        {"resumo", [this](auto verifica) { verifica(resumo.get()); }, {}},
        {"resumo-empresas",
         emModal("F_PesquisaGlobal5",
                 [this] {
                     // the lookup is the host's window, created before the module asks for it
                     std::unique_ptr<TF_PesquisaGlobal5> pesquisa(
                         erp::ui::create<TF_PesquisaGlobal5>(nullptr));
                     // The global points to the lookup only during the call. It is cleared before
                     // the local owner frees the window at the end of this block.
                     F_PesquisaGlobal5 = pesquisa.get();
                     resumo->SpeedButton10Click();
                     F_PesquisaGlobal5 = nullptr;
                 }),
         {}},
        {"resumo-linhas",
         emModal("F_ResumoVendasLinhaProdutoConsultaLinha", [this] { resumo->SpeedButton4Click(); }),
         {}},
        {"resumo-grafico",
         emModal("F_ResumoVendasLinhaProdutoGraficoLinha", [this] { resumo->b_grafico->Click(); }),
         {}},
        {"produtos", [&](auto verifica) { noProduto([&](auto &d) { verifica(&d); }); }, {}},
        {"produtos-grafico",
         [&](auto verifica) {
             noProduto([&](auto &d) {
                 m_dialogs.onModal(QStringLiteral("F_ResumoVendasLinhaProdutoGraficoProduto"),
                                   [verifica](QWidget *w) {
                                       verifica(w);
                                       return Result::Cancel;
                                   });
                 d.b_grafico->Click();
             });
         },
         {}},
        {"produtos-pedidos",
         [&](auto verifica) {
             noProduto([&](auto &d) {
                 m_dialogs.onModal(QStringLiteral("F_ResumoVendasLinhaProdutoDetalhePedido"),
                                   [verifica](QWidget *w) {
                                       verifica(w);
                                       return Result::Cancel;
                                   });
                 // Leaves just this script if picanha is missing; the order window then never
                 // opens and the flag in the loop below reports it.
                 ASSERT_TRUE(
                     d.Q_Produto->locate(QStringLiteral("SEQUENCIAL_PRODUTO"), {Value(picanha)}));
                 d.b_detalhe->Click();
             });
         },
         {"DBGrid1.REPRESENTANTE", "DBGrid1.CLIENTE"}},
    };
    // figures as large as a month of a big company's, which the print-outs' totals must hold
    c->item(c->pedido(), picanha, 1, 61234.5, 19.99, 20.37);
    abreResumo();
    mostraResumo();
    for (const Linha &l : linhas) {
        SCOPED_TRACE(l.nome);
        // A fresh flag for each window, so that an opener that opens nothing fails its own row and
        // does not pass unnoticed.
        bool viu = false;
        l.abre([&](QWidget *w) {
            viu = true;
            erp::test::checkWindow(w, QString::fromLatin1(l.nome), l.podeCortar);
            // a window of chart tabs is looked at on each tab
            if (auto *abas = w->findChild<QTabWidget *>()) {
                // Starts at 1 because the check above already saw the window on the tab it opened
                // with. The tab number is added to the name to tell the checks apart.
                for (int i = 1; i < abas->count(); ++i) {
                    abas->setCurrentIndex(i);
                    erp::test::checkWindow(w,
                                           QStringLiteral("%1-%2")
                                               .arg(QString::fromLatin1(l.nome))
                                               .arg(i),
                                           l.podeCortar);
                }
            }
        });
        EXPECT_TRUE(viu);
    }

    // the print-outs
    struct Impressao
    {
        const char *nome;
        std::function<void()> imprime;
    };
    // Each entry clicks the print button of one window on the road; the last two go through the
    // windows above theirs, as a user would.
    const Impressao impressoes[] = {
        {"impressao-resumo", [this] { resumo->b_imprime->Click(); }},
        {"impressao-produtos", [&] { noProduto([](auto &d) { d.b_imprime->Click(); }); }},
        {"impressao-pedidos",
         [&] {
             noProduto([&](auto &d) {
                 // The order window's script must be registered before the click below, which runs
                 // that window to its end.
                 naJanela<TF_ResumoVendasLinhaProdutoDetalhePedido>(
                     QStringLiteral("F_ResumoVendasLinhaProdutoDetalhePedido"),
                     [](auto &p) { p.b_imprime->Click(); });
                 ASSERT_TRUE(
                     d.Q_Produto->locate(QStringLiteral("SEQUENCIAL_PRODUTO"), {Value(picanha)}));
                 d.b_detalhe->Click();
             });
         }},
    };
    for (const Impressao &i : impressoes) {
        SCOPED_TRACE(i.nome);
        // Cleared for each print-out, so that one that opens no preview is not judged by the
        // document of the one before.
        documento = {};
        // the preview window is looked at as well, on the print-out it shows
        m_dialogs.onModal(QStringLiteral("F_Preview"), [this, &i](QWidget *w) {
            documento = static_cast<TF_Preview *>(w)->ppViewer1->document();
            erp::test::checkWindow(w, QStringLiteral("%1-preview").arg(QString::fromLatin1(i.nome)));
            return Result::Cancel;
        });
        i.imprime();
        // Checked after the print click has returned; the document was kept from the preview,
        // which is closed by then.
        erp::test::checkPrint(documento, QString::fromLatin1(i.nome));
    }
}

} // namespace
