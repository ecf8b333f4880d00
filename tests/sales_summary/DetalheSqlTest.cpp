#include "DetalheFixture.h"

#include "sales_summary/ResumoVendasDetalheSql.h"
#include "sales_summary/ResumoVendasSql.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

using erp::Value;
using erp::test::CenarioVendas;
using erp::test::Registro;

namespace {

class DetalheSqlTest : public erp::test::DetalheTest
{
protected:
    /// The entry item of a return gets its unit price.
    void precoDevolucao(qint64 notaEntrada, double preco)
    {
        c->sql(QStringLiteral("UPDATE nuvra_mat.item_entrada SET valor_unitario_item = $2 "
                              "WHERE sequencial_nota_entrada = $1"),
               {notaEntrada, preco});
    }
};

// A line's products add up to the line's row of the summary, whatever the agent's invoicing
// flag (unset counts as not invoiced at both levels) and with or without the agreement discount.
TEST_F(DetalheSqlTest, ProdutosSomamALinhaDoResumo)
{
    const qint64 linha = c->linha(QStringLiteral("Bovinos"));
    const qint64 kg = c->produto(linha, QStringLiteral("KG"), 5);
    const qint64 un = c->produto(linha, QStringLiteral("UN"));
    const qint64 cx = c->produto(linha, QStringLiteral("CX"), 10);
    const qint64 outraLinha = c->linha(QStringLiteral("Suínos"));
    c->item(c->pedido(), c->produto(outraLinha, QStringLiteral("KG")), 1, 99, 9, 9);

    const qint64 p1 = c->pedido();
    c->item(p1, kg, 2, 12.345, 10.1, 11, 5);
    c->item(p1, un, 3.456, 7.005, 2.5, 3);
    const qint64 nota = c->notaSaida(p1);
    c->descontoNota(nota, 7);
    c->itemSaida(nota, kg, 4.5, 1);
    c->devolucao(nota, kg, 1, 3, 20);

    CenarioVendas::Pedido semFlag;
    semFlag.representante = c->representante(); // invoicing flag unset
    c->item(c->pedido(semFlag), cx, 5, 5, 20, 20, 5);

    CenarioVendas::Pedido faturado;
    faturado.representante = c->representante(Value(), 1);
    const qint64 comNota = c->pedido(faturado);
    c->item(comNota, un, 1, 1, 7, 7);
    c->notaSaida(comNota);
    c->item(c->pedido(faturado), kg, 1, 50, 10, 10); // no issued invoice: left out

    for (int descontar : {0, 1}) {
        SCOPED_TRACE(descontar);
        auto p = parametrosPadrao();
        p[QStringLiteral("DESCONTAR_ACORDO_COMERCIAL")] = descontar;
        const Registro doResumo = onde(roda(TextoResumoVendas(NivelResumoVendas::Linha), p),
                                       "SEQUENCIAL_LINHA",
                                       linha);
        p[QStringLiteral("SEQUENCIAL_LINHA")] = linha;
        const auto produtos = roda(TextoResumoVendas(NivelResumoVendas::Produto), p);
        ASSERT_EQ(produtos.size(), 3u);
        onde(produtos, "SEQUENCIAL_PRODUTO", cx);
        for (const char *campo : {"QUANTIDADE", "PESO", "VALOR", "VALORVENDA"}) {
            SCOPED_TRACE(campo);
            double soma = 0;
            for (const Registro &r : produtos)
                soma += num(r, campo);
            EXPECT_NEAR(soma, num(doResumo, campo), 1e-9);
        }
        double participacao = 0;
        for (const Registro &r : produtos) {
            participacao += num(r, "PERCENTUAL_PESO");
            EXPECT_NEAR(num(r, "PESO_TOTAL"), num(doResumo, "PESO"), 1e-9);
            EXPECT_NEAR(num(r, "VALOR_TOTAL"), num(doResumo, "VALOR"), 1e-9);
        }
        EXPECT_NEAR(participacao, 100, 1e-3);
    }
}

// One row per order of the product: items of the same product add up (their unit prices too),
// a return booked in the period shows as a negative row priced at the entry item's price, and
// orders worth nothing are left out. The orders add up to the product's row.
TEST_F(DetalheSqlTest, PedidosDoProduto)
{
    const qint64 linha = c->linha(QStringLiteral("Aves"));
    const qint64 produto = c->produto(linha, QStringLiteral("KG"));
    const qint64 vizinho = c->produto(linha, QStringLiteral("KG"));

    const qint64 dois = c->pedido();
    c->item(dois, produto, 1, 10, 5, 5);
    c->item(dois, produto, 1, 20, 6, 6);

    const qint64 comNota = c->pedido();
    c->item(comNota, produto, 1, 10, 10, 10);
    c->item(comNota, vizinho, 1, 10, 10, 10);
    const qint64 nota = c->notaSaida(comNota);
    c->descontoNota(nota, 4);
    c->itemSaida(nota, produto, 1, 2);

    CenarioVendas::Pedido fevereiro;
    fevereiro.faturamento = QDateTime(QDate(2031, 2, 10), QTime(9, 0));
    const qint64 antigo = c->pedido(fevereiro);
    c->item(antigo, produto, 1, 10, 10, 10);
    precoDevolucao(c->devolucao(c->notaSaida(antigo), produto, 1, 4, 40), 10);

    // the IPI and freight of the product are shared among the order's items of it
    const qint64 doisComIpi = c->pedido();
    c->item(doisComIpi, produto, 1, 10, 5, 5);
    c->item(doisComIpi, produto, 1, 30, 5, 5);
    c->itemSaida(c->notaSaida(doisComIpi), produto, 4, 4);

    // a cancelled invoice charged nothing; its reissue counts
    const qint64 reemitido = c->pedido();
    c->item(reemitido, produto, 1, 10, 10, 10);
    c->item(reemitido, vizinho, 1, 10, 10, 10);
    const qint64 cancelada = c->notaSaida(reemitido, QStringLiteral("C"));
    c->descontoNota(cancelada, 50);
    c->itemSaida(cancelada, produto, 20, 20);
    const qint64 reemissao = c->notaSaida(reemitido);
    c->descontoNota(reemissao, 4);
    c->itemSaida(reemissao, produto, 1, 2);

    c->item(c->pedido(), produto, 1, 10, 0, 0); // worth nothing
    c->item(c->pedido(), vizinho, 1, 10, 10, 10);

    auto p = parametrosPadrao();
    p[QStringLiteral("SEQUENCIAL_LINHA")] = linha;
    p[QStringLiteral("CODIGO_PRODUTO")] = produto;
    const auto pedidos = roda(TextoPedidosProduto(), p);
    ASSERT_EQ(pedidos.size(), 5u);

    struct Caso
    {
        const char *nome;
        qint64 pedido;
        double peso, valor, total, medio, prazo;
    };
    const Caso casos[] = {
        {"dois itens", dois, 30, 11, 170, 5.67, 45},
        // the discount of 4 is shared with the neighbouring item: 100 - 2 + 3
        {"descontos, IPI e frete da nota", comNota, 10, 10, 101, 10.1, 45},
        {"devolução", antigo, -4, 10, -40, 10, 45},
        // 8 of IPI and freight shared 2 / 6 by the items' values (50 and 150)
        {"dois itens com IPI e frete", doisComIpi, 40, 10, 208, 5.2, 45},
        {"nota cancelada e reemitida", reemitido, 10, 10, 101, 10.1, 45},
    };
    for (const Caso &k : casos) {
        SCOPED_TRACE(k.nome);
        const Registro r = onde(pedidos, "SEQUENCIAL_PEDIDO", k.pedido);
        EXPECT_NEAR(num(r, "PESO"), k.peso, 1e-9);
        EXPECT_NEAR(num(r, "VALOR"), k.valor, 1e-9);
        EXPECT_NEAR(num(r, "VALOR_TOTAL"), k.total, 1e-9);
        EXPECT_NEAR(num(r, "VALOR_MEDIO"), k.medio, 1e-9);
        EXPECT_NEAR(num(r, "PRAZO_MEDIO"), k.prazo, 1e-9);
        EXPECT_EQ(r.at(QStringLiteral("CODIGO_EMPRESA")).toInt(), c->empresa);
        EXPECT_EQ(r.at(QStringLiteral("CODIGO_CLIENTE")).toInt(), c->clientePadrao);
        EXPECT_TRUE(
            r.at(QStringLiteral("CLIENTE")).toString().startsWith(QStringLiteral("Cliente")));
        EXPECT_TRUE(
            r.at(QStringLiteral("REPRESENTANTE")).toString().startsWith(QStringLiteral("Agente")));
    }
    EXPECT_EQ(onde(pedidos, "SEQUENCIAL_PEDIDO", antigo)
                  .at(QStringLiteral("DATA_EMISSAO"))
                  .toDateTime(),
              QDateTime(QDate(2031, 2, 10), QTime(9, 0)));

    const Registro doProduto = onde(roda(TextoResumoVendas(NivelResumoVendas::Produto), p),
                                    "SEQUENCIAL_PRODUTO",
                                    produto);
    double peso = 0, total = 0;
    for (const Registro &r : pedidos) {
        peso += num(r, "PESO");
        total += num(r, "VALOR_TOTAL");
    }
    EXPECT_NEAR(peso, num(doProduto, "PESO"), 1e-9);
    EXPECT_NEAR(total, num(doProduto, "VALOR"), 1e-9);

    // the line's products add up to the line, each amount counted once
    const auto produtos = roda(TextoResumoVendas(NivelResumoVendas::Produto), p);
    ASSERT_EQ(produtos.size(), 2u);
    const Registro daLinha = onde(roda(TextoResumoVendas(NivelResumoVendas::Linha), p),
                                  "SEQUENCIAL_LINHA",
                                  linha);
    // the product: 170 + 101 - 40 + 208 + 101; its neighbour: 98 + 98 + 100
    EXPECT_NEAR(num(doProduto, "VALOR"), 540, 1e-9);
    EXPECT_NEAR(num(onde(produtos, "SEQUENCIAL_PRODUTO", vizinho), "VALOR"), 296, 1e-9);
    EXPECT_NEAR(num(doProduto, "VALOR")
                    + num(onde(produtos, "SEQUENCIAL_PRODUTO", vizinho), "VALOR"),
                num(daLinha, "VALOR"),
                1e-9);

    p[QStringLiteral("DESCONSIDERAR_DEVOLUCOES")] = 1;
    EXPECT_EQ(roda(TextoPedidosProduto(), p).size(), 4u);
}

// The order list takes the summary's filters: categories spliced at the marker, the operation
// kind, the agent, an unset invoicing flag read as 0, and the sales groups (the region's group
// counts, not the team's).
TEST_F(DetalheSqlTest, PedidosComFiltrosDoResumo)
{
    const qint64 linha = c->linha(QStringLiteral("Miúdos"));
    const qint64 produto = c->produto(linha, QStringLiteral("UN"));
    const qint64 remessa = c->categoria(QStringLiteral("R"));
    CenarioVendas::Pedido transferencia;
    transferencia.categoria = remessa;
    const qint64 deRemessa = c->pedido(transferencia);
    c->item(deRemessa, produto, 1, 1, 10, 10);
    CenarioVendas::Pedido semFlag;
    semFlag.representante = c->representante();
    const qint64 deVenda = c->pedido(semFlag);
    c->item(deVenda, produto, 1, 1, 10, 10);
    const qint64 grupoB = c->grupo(QStringLiteral("B"));
    CenarioVendas::Pedido equipeB = semFlag;
    equipeB.equipe = c->equipe(grupoB);
    c->equipeUsuario(c->usuario, equipeB.equipe.toInt());
    const qint64 daEquipeB = c->pedido(equipeB);
    c->item(daEquipeB, produto, 1, 1, 10, 10);

    struct Caso
    {
        const char *nome;
        QString operacao;
        int categoria;
        QString filtro;
        qint64 representante;
        QList<qint64> grupos; ///< empty: no group test
        QList<qint64> vistos;
    };
    const Caso casos[] = {
        {"somente vendas", QStringLiteral("V"), 0, {}, 0, {}, {deVenda, daEquipeB}},
        {"vendas e transferências",
         QStringLiteral("VR"),
         0,
         {},
         0,
         {},
         {deVenda, deRemessa, daEquipeB}},
        {"categoria considerada",
         QStringLiteral("V"),
         1,
         FiltroCategoria(true, QString::number(remessa)),
         0,
         {},
         {deRemessa}},
        {"agente", QStringLiteral("0"), 0, {}, c->representantePadrao, {}, {deRemessa}},
        {"grupo da região", QStringLiteral("V"), 0, {}, 0, {c->grupoPadrao}, {deVenda, daEquipeB}},
        {"grupo só da equipe", QStringLiteral("V"), 0, {}, 0, {grupoB}, {}},
    };
    for (const Caso &k : casos) {
        SCOPED_TRACE(k.nome);
        c->gruposNaLista(k.grupos);
        auto p = parametrosPadrao();
        p[QStringLiteral("GRUPO_VENDA")] = k.grupos.isEmpty() ? 0 : 1;
        p[QStringLiteral("SEQUENCIAL_LINHA")] = linha;
        p[QStringLiteral("CODIGO_PRODUTO")] = produto;
        p[QStringLiteral("OPERACAO")] = k.operacao;
        p[QStringLiteral("CATEGORIA")] = k.categoria;
        p[QStringLiteral("CODIGO_REPRESENTANTE")] = k.representante;
        const auto pedidos = roda(TextoPedidosProduto(), p, k.filtro);
        ASSERT_EQ(pedidos.size(), size_t(k.vistos.size()));
        for (qint64 pedido : k.vistos)
            onde(pedidos, "SEQUENCIAL_PEDIDO", pedido);
    }
}

class GraficoProdutoTest : public DetalheSqlTest
{
protected:
    std::vector<Registro> grafico(qint64 linha, int desconsiderarDevolucoes = 0)
    {
        auto p = parametrosPadrao();
        p[QStringLiteral("SEQUENCIAL_LINHA")] = linha;
        p[QStringLiteral("DESCONSIDERAR_DEVOLUCOES")] = desconsiderarDevolucoes;
        return roda(TextoGraficoProduto(), p);
    }
};

// The nine heaviest products come as they are; the rest fold into "OUTROS", whose value leaves
// out the IPI and freight of the invoices.
TEST_F(GraficoProdutoTest, NoveProdutosEOutros)
{
    for (int quantos : {9, 10, 11}) {
        SCOPED_TRACE(quantos);
        const qint64 linha = c->linha(QStringLiteral("Linha do gráfico"));
        std::vector<qint64> produtos;
        const qint64 pedido = c->pedido();
        const qint64 nota = c->notaSaida(pedido);
        for (int i = 0; i < quantos; ++i) {
            produtos.push_back(c->produto(linha, QStringLiteral("KG")));
            c->item(pedido, produtos.back(), 1, 10 * (quantos - i), 1, 1);
            c->itemSaida(nota, produtos.back(), 0.5, 0.5);
        }
        const auto r = grafico(linha);
        ASSERT_EQ(r.size(), size_t(std::min(quantos, 10)));
        const double total = 10.0 * quantos * (quantos + 1) / 2;
        for (int i = 0; i < std::min(quantos, 9); ++i) {
            EXPECT_EQ(r[i].at(QStringLiteral("SEQUENCIAL_PRODUTO")).toInt(), produtos[i]);
            EXPECT_NEAR(num(r[i], "PESO"), 10 * (quantos - i), 1e-9);
            EXPECT_NEAR(num(r[i], "VALOR"), 10 * (quantos - i) + 1, 1e-9);
            EXPECT_NEAR(num(r[i], "PERCENTUAL"),
                        std::round(10.0 * (quantos - i) * 100 / total * 10000) / 10000,
                        1e-9);
        }
        if (quantos < 10)
            continue;
        const Registro &outros = r.back();
        EXPECT_EQ(outros.at(QStringLiteral("SEQUENCIAL_PRODUTO")).toInt(), 0);
        EXPECT_EQ(outros.at(QStringLiteral("NOME")).toString(), QStringLiteral("OUTROS"));
        EXPECT_EQ(outros.at(QStringLiteral("CODIGO_UNIDADE_MEDIDA")).toString(), QString());
        const double peso = quantos == 10 ? 10 : 30;
        EXPECT_NEAR(num(outros, "PESO"), peso, 1e-9);
        EXPECT_NEAR(num(outros, "VALOR"), peso, 1e-9);
        EXPECT_NEAR(num(outros, "PESO_MEDIO"), quantos == 10 ? 0.33 : 0.33 + 0.67, 1e-9);
        EXPECT_NEAR(num(outros, "PRAZO_MEDIO"), 45 * (quantos - 9), 1e-9);
    }
}

// Returns lower their product's slices unless the summary disregards them; an item invoiced as
// another product counts under that one, without its share of the invoiced IPI and freight.
TEST_F(GraficoProdutoTest, DevolucoesESubstitutoDeFaturamento)
{
    const qint64 linha = c->linha(QStringLiteral("Embutidos"));
    const qint64 a = c->produto(linha, QStringLiteral("KG"));
    const qint64 b = c->produto(linha, QStringLiteral("KG"));
    const qint64 pedido = c->pedido();
    c->item(pedido, a, 1, 40, 10, 10);
    const qint64 trocado = c->item(pedido, a, 1, 10, 10, 10);
    c->sql(QStringLiteral("UPDATE nuvra_ven.item_pedido SET sequencial_produto_faturamento = $2 "
                          "WHERE sequencial_item_pedido = $1"),
           {trocado, b});
    const qint64 nota = c->notaSaida(pedido);
    c->itemSaida(nota, a, 2, 1);
    c->devolucao(nota, a, 1, 20, 200);

    struct Caso
    {
        const char *nome;
        int desconsiderar;
        double pesoA, valorA;
    };
    // the 3 of IPI and freight of product A are shared 2.4 / 0.6 by the items' values (400, 100)
    for (const Caso &k :
         {Caso{"com devoluções", 0, 20, 202.4}, Caso{"sem devoluções", 1, 40, 402.4}}) {
        SCOPED_TRACE(k.nome);
        const auto r = grafico(linha, k.desconsiderar);
        ASSERT_EQ(r.size(), 2u);
        EXPECT_NEAR(num(onde(r, "SEQUENCIAL_PRODUTO", a), "PESO"), k.pesoA, 1e-9);
        EXPECT_NEAR(num(onde(r, "SEQUENCIAL_PRODUTO", a), "VALOR"), k.valorA, 1e-9);
        EXPECT_NEAR(num(onde(r, "SEQUENCIAL_PRODUTO", b), "PESO"), 10, 1e-9);
        EXPECT_NEAR(num(onde(r, "SEQUENCIAL_PRODUTO", b), "VALOR"), 100, 1e-9);
    }
}

// A line that weighs nothing (or whose returns cancel its weight) gives every slice a share of 0.
TEST_F(GraficoProdutoTest, LinhaSemPesoDaParticipacaoZero)
{
    const qint64 linha = c->linha(QStringLiteral("Sem peso"));
    const qint64 a = c->produto(linha, QStringLiteral("UN"));
    const qint64 b = c->produto(linha, QStringLiteral("KG"));
    const qint64 pedido = c->pedido();
    c->item(pedido, a, 3, 0, 10, 10);
    c->item(pedido, b, 1, 10, 10, 10);
    c->devolucao(c->notaSaida(pedido), b, 1, 10, 50);

    const auto r = grafico(linha);
    ASSERT_EQ(r.size(), 2u);
    for (const Registro &x : r)
        EXPECT_EQ(num(x, "PERCENTUAL"), 0);
    EXPECT_NEAR(num(onde(r, "SEQUENCIAL_PRODUTO", a), "VALOR"), 30, 1e-9);
    EXPECT_NEAR(num(onde(r, "SEQUENCIAL_PRODUTO", b), "VALOR"), 50, 1e-9);
}

} // namespace
