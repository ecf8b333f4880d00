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
#include <QLabel>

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
        TF_DigitacaoPedido &l = abreLista();
        db::Query &q = *l.MainTable;
        q.close();
        q.setParam(QStringLiteral("SOMENTE_AGUARDANDO_LIBERACAO"), Value(0));
        q.setParam(QStringLiteral("REGIAO_VENDA"), Value(0));
        q.setParam(QStringLiteral("CODIGO_EQUIPE_VENDA"), Value(0));
        q.setParam(QStringLiteral("DATA"), Value());
        q.setParam(QStringLiteral("DATA_FINAL"), Value());
        q.setParam(QStringLiteral("CONSULTA"), Value(0));
        q.setParam(QStringLiteral("CODIGO_EMPRESA"), Value(c->empresa));
        q.open();
        EXPECT_TRUE(q.locate(QStringLiteral("SEQUENCIAL_PEDIDO"), {Value(atual)}));
        return l;
    }

    /// Marks the orders for printing, as the grid's check box does.
    void marca(TF_DigitacaoPedido &l, const QList<qint64> &pedidos)
    {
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
        documento = {};
        m_dialogs.onModal(QStringLiteral("F_DigitacaoPedidoParametroRelatorio"), [&](QWidget *w) {
            auto &d = *static_cast<TF_DigitacaoPedidoParametroRelatorio *>(w);
            if (escolhe)
                escolhe(d);
            m_dialogs.onModal(QStringLiteral("F_Preview"), [this](QWidget *p) {
                documento = static_cast<TF_Preview *>(p)->ppViewer1->document();
                return Result::Cancel;
            });
            d.B_Visualiza->Click();
            return Result::Cancel;
        });
        l.B_Print->Click();
    }

    /// Every page's texts, one page a string.
    QStringList paginas() const
    {
        QStringList out;
        for (int p = 0; p < documento.pageCount(); ++p)
            out << documento.texts(p).join(QLatin1Char('|'));
        return out;
    }

    QString numero(qint64 pedido) const { return QStringLiteral("Número Pedido:|%1|").arg(pedido); }

    erp::report::Document documento;
};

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

    TF_DigitacaoPedido &l = listaDosPedidos(primeiro);
    QString empresa;
    imprime(l, [&](TF_DigitacaoPedidoParametroRelatorio &d) { empresa = d.Label2->text(); });
    EXPECT_EQ(empresa, l.Q_Empresa->fieldByName(QStringLiteral("Razao_Social")).asString());
    ASSERT_EQ(documento.pageCount(), 1);
    const QString texto = paginas().join(QLatin1Char('\f'));
    EXPECT_TRUE(texto.contains(numero(primeiro))) << texto.toStdString();
    EXPECT_FALSE(texto.contains(numero(segundo)));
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

TEST_F(ImpressaoPedidoTest, PedidosMarcadosPorFormatoDePagina)
{
    QList<qint64> pedidos;
    for (int i = 0; i < 3; ++i) {
        pedidos << pedido();
        item(pedidos.last(), 1 + i, 10);
    }
    const qint64 naoMarcado = pedido();
    item(naoMarcado, 1, 10);
    struct Caso
    {
        const char *nome;
        int formato;
        int paginas;
    };
    const Caso casos[] = {{"Contínuo", 0, 1}, {"Um por Página", 1, 3}, {"Dois por Página", 2, 2}};
    for (const Caso &caso : casos) {
        SCOPED_TRACE(caso.nome);
        TF_DigitacaoPedido &l = listaDosPedidos(naoMarcado);
        marca(l, pedidos);
        imprime(l, [&](TF_DigitacaoPedidoParametroRelatorio &d) {
            d.RadioGroup2->setItemIndex(caso.formato);
        });
        const QStringList p = paginas();
        ASSERT_EQ(p.size(), caso.paginas);
        const QString texto = p.join(QLatin1Char('\f'));
        for (const qint64 k : pedidos)
            EXPECT_TRUE(texto.contains(numero(k))) << k;
        EXPECT_FALSE(texto.contains(numero(naoMarcado)));
        if (caso.formato == 2) {
            EXPECT_TRUE(p[0].contains(numero(pedidos[0])) && p[0].contains(numero(pedidos[1])));
            EXPECT_TRUE(p[1].contains(numero(pedidos[2])));
        }
    }
}

TEST_F(ImpressaoPedidoTest, PedidoQueNaoCabeNoRestoDaPaginaComecaOutra)
{
    const qint64 longo = pedido();
    for (int i = 0; i < 40; ++i)
        item(longo, 1 + i, 10);
    const qint64 curto = pedido();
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

TEST_F(ImpressaoPedidoTest, MarcaEscondidaPeloFiltroDaGradeNaoImprime)
{
    const qint64 visivel = pedido();
    item(visivel, 1, 10);
    const qint64 escondido = pedido();
    item(escondido, 1, 10);
    TF_DigitacaoPedido &l = listaDosPedidos(visivel);
    marca(l, {visivel, escondido});
    l.view_Pedido
        ->setColumnFilter(l.view_Pedido->columnByField(QStringLiteral("NUMERO_PEDIDO"))->index(),
                          {Value(visivel)});
    imprime(l);
    const QString texto = paginas().join(QLatin1Char('\f'));
    EXPECT_TRUE(texto.contains(numero(visivel)));
    EXPECT_FALSE(texto.contains(numero(escondido)));
}

TEST_F(ImpressaoPedidoTest, DistribuicaoSemPrecos)
{
    const qint64 k = pedido();
    item(k, 4, 12.5);
    TF_DigitacaoPedido &l = listaDosPedidos(k);
    bool caixaHabilitada = true;
    imprime(l, [&](TF_DigitacaoPedidoParametroRelatorio &d) {
        EXPECT_FALSE(d.CheckBox2->isEnabled());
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

TEST_F(ImpressaoPedidoTest, MatricialTrocaOFormatoEAvisaQueNaoImprime)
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
    EXPECT_EQ(documento.pageCount(), 0);
    EXPECT_TRUE(m_dialogs.lastMessage().text.contains(QStringLiteral("\"Venda (Matricial)\" não "
                                                                     "está disponível")));
}

TEST_F(ImpressaoPedidoTest, ModeloBImpostosPorItemUmPorPagina)
{
    sql(QStringLiteral("UPDATE nuvra_ven.parametros SET modelo_impressao_pedido = 'B' "
                       "WHERE codigo_empresa = $1"),
        {c->empresa});
    sql(QStringLiteral("UPDATE nuvra.config_nuvra SET recupera_ipi = 1"));
    sql(QStringLiteral("UPDATE nuvra_fis.empresa SET incide_ipi = 1 WHERE codigo_empresa = $1"),
        {c->empresa});
    // The customer's state in region 7, the product's ICMS group with a 12 % rate there for the
    // scenario's category; 10 % IPI on the product's fiscal class. The piece has no group row.
    sql(QStringLiteral("INSERT INTO nuvra_fis.regiao_uf (codigo_regiao_uf) VALUES (7)"));
    sql(QStringLiteral("INSERT INTO nuvra_mat.estado (uf, codigo_regiao_uf) VALUES ('SP', 7) "
                       "ON CONFLICT (uf) DO UPDATE SET codigo_regiao_uf = 7"));
    sql(QStringLiteral("UPDATE nuvra_fin.cliente SET uf = 'SP', sequencial_regiao_venda = $2 "
                       "WHERE codigo_cliente = $1"),
        {c->clientePadrao, c->regiaoPadrao});
    const Value classe = sql(QStringLiteral(
        "INSERT INTO nuvra_fis.classificacao_fiscal (codigo_ncm, descricao, aliquota_ipi) "
        "VALUES ('02013000', 'Carne', 10) RETURNING sequencial_classificacao_fiscal"));
    sql(QStringLiteral("UPDATE nuvra_ven.produto SET id_grupo_icms = 55, "
                       "sequencial_classificacao_fiscal = $2 WHERE sequencial_produto = $1"),
        {produtoUnidade, classe});
    const qint64 primeiro = pedido();
    const qint64 segundo = pedido();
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
    item(segundo, 1, 10.125);

    TF_DigitacaoPedido &l = listaDosPedidos(primeiro);
    marca(l, {primeiro, segundo});
    bool travado = false;
    imprime(l, [&](TF_DigitacaoPedidoParametroRelatorio &d) {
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
    EXPECT_TRUE(p[1].contains(QStringLiteral("10,1250")));
    EXPECT_TRUE(p[0].contains(QStringLiteral("|10,00|")));
}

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
        marca(l, {impresso, novo});
        imprime(l, [&](TF_DigitacaoPedidoParametroRelatorio &d) {
            d.RadioGroup1->setItemIndex(2);
            d.RadioGroup1Click();
            d.CheckBox2->setChecked(somente);
        });
        const QString texto = paginas().join(QLatin1Char('\f'));
        EXPECT_TRUE(texto.contains(numero(novo)));
        EXPECT_TRUE(texto.contains(QStringLiteral("Observações:")));
        EXPECT_EQ(texto.contains(numero(impresso)), !somente);
    }
}

TEST_F(ImpressaoPedidoTest, ImpressoraEErroDoBancoNoDialogo)
{
    const qint64 k = pedido();
    item(k, 1, 10);
    TF_DigitacaoPedido &l = listaDosPedidos(k);
    bool perguntouImpressora = false;
    m_dialogs.onModal(QStringLiteral("PrintDialog"), [&](QWidget *) {
        perguntouImpressora = true;
        return Result::Cancel;
    });
    m_dialogs.onModal(QStringLiteral("F_DigitacaoPedidoParametroRelatorio"), [&](QWidget *w) {
        auto &d = *static_cast<TF_DigitacaoPedidoParametroRelatorio *>(w);
        d.B_Imprime->Click();
        EXPECT_TRUE(l.MainTable->controlsDisabled());
        // A statement the database refuses: its error leaves the command.
        d.Q_Pedidos->setSql({QStringLiteral(
            "SELECT * FROM tabela_que_nao_existe WHERE :SOMENTE_AGUARDANDO_LIBERACAO = 0")});
        d.B_Visualiza->Click();
        return Result::Cancel;
    });
    EXPECT_THROW(l.B_Print->Click(), erp::Error);
    EXPECT_TRUE(perguntouImpressora);
    EXPECT_FALSE(m_dialogs.modalRuns().contains(QStringLiteral("F_Preview")));
    // The list's grids follow it again and the dialog is gone.
    EXPECT_FALSE(l.MainTable->controlsDisabled());
    EXPECT_EQ(F_DigitacaoPedidoParametroRelatorio, nullptr);
}

TEST_F(ImpressaoPedidoTest, ListaVaziaNaoAbreODialogo)
{
    const qint64 k = pedido();
    TF_DigitacaoPedido &l = listaDosPedidos(k);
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

TEST_F(ImpressaoPedidoTest, ValorDoPedidoEmTextoPelaMoeda)
{
    struct Caso
    {
        const char *cifra;
        const char *fim;
    };
    const Caso casos[] = {{"USD", "1.234,500"}, {"R$", "1.234,50"}};
    for (const Caso &caso : casos) {
        SCOPED_TRACE(caso.cifra);
        const Value indice = sql(QStringLiteral("INSERT INTO nuvra_fin.indice (descricao, cifra) "
                                                "VALUES ('Moeda', $1) RETURNING codigo_indice"),
                                 {QString::fromUtf8(caso.cifra)});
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
        c->comoUsuario();
        LimpaClausulaIn(2);
        InsereClausulaIn(2, Value(k));
        db::Query q(&DataBase());
        q.setSql(TextoPedidosImpressao());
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
        EXPECT_EQ(q.fieldByName(QStringLiteral("DESCRICAO_TABELA_PRECO")).asString(),
                  QStringLiteral("9 - Exportação"));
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
