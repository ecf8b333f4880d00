/*
 * Prepares the database rows, the globals and the windows that the load tests share. SetUp extends
 * the order fixture with a situation row, product weights and the global lookup, and TearDown
 * undoes the globals before the base cleans up. A test usually creates orders and loads through
 * the small SQL helpers first, then calls `janela`, which opens the searched list if there is none
 * and runs the window's show handler over it. The window stays owned by the fixture, and the two
 * key readers take their rows from its queries.
 */
#include "RomaneioFixture.h"

#include "db/Query.h"
#include "forms/U_PesquisaGlobal5.h"
#include "frame/Rotinas.h"
#include "frame/U_Datamodule_Library.h"
#include "loads/JanelasRomaneio.h"
#include "loads/U_Adiciona_Pedido_Romaneio.h"
#include "loads/U_Adiciona_Pedido_Romaneio_Carregamento.h"
#include "orders/AberturaRomaneio.h"
#include "ui/Clock.h"
#include "ui/Form.h"

#include <QDateEdit>

namespace erp::test {

void RomaneioTest::SetUp()
{
    // Has to come first: the statements below already use the scenario and the product keys.
    PedidoTest::SetUp();
    RegistraJanelasRomaneio();
    // The team texts list only customers with a situation row.
    sql(QStringLiteral("INSERT INTO nuvra_fin.situacao_cliente (sequencial_situacao_cliente, "
                       "descricao) SELECT sequencial_situacao_cliente, 'LIBERADO' FROM "
                       "nuvra_fin.cliente WHERE codigo_cliente = $1"),
        {c->clientePadrao});
    // Gross weights of the products, so orders have a value and a weight.
    sql(QStringLiteral(
            "UPDATE nuvra_ven.produto SET peso_bruto = 10 WHERE sequencial_produto = $1"),
        {produtoUnidade});
    sql(QStringLiteral(
            "UPDATE nuvra_ven.produto SET peso_bruto = 0.5 WHERE sequencial_produto = $1"),
        {produtoPeca});
    F_PesquisaGlobal5 = ui::create<TF_PesquisaGlobal5>(nullptr);
    F_PesquisaGlobal5->Query->setDatabase(&DataBase());
}

void RomaneioTest::TearDown()
{
    // The window goes first, while the lookup and the order list it was opened over still exist.
    aberta.reset();
    delete F_PesquisaGlobal5;
    F_PesquisaGlobal5 = nullptr;
    // An empty opener replaces the one registered in SetUp, so it does not outlive the test.
    RegistraAberturaRomaneio({});
    PedidoTest::TearDown();
}

TF_DigitacaoPedido &RomaneioTest::listaPesquisada(const QString &usuario)
{
    // Both clocks stand at midnight of the scenario's day, but only until this function returns;
    // later code sees the clocks that were in force before.
    const ui::ScopedClocks relogio(ui::fixedClock(QDateTime(c->dia, QTime())),
                                   ui::fixedClock(QDateTime(c->dia, QTime())));
    TF_DigitacaoPedido &l = abreLista(usuario);
    l.B_LocalizaClick();
    l.Data->setDate(c->dia);
    l.DataFinal->setDate(c->dia);
    F_DigitacaoPedido = &l;
    return l;
}

TCF_AdicionaPedidoRomaneio &RomaneioTest::janela(JanelaRomaneio tipo, const QString &filtro)
{
    // Destroys the window of an earlier call, so a reference returned by that call must not be
    // used any more.
    aberta.reset();
    // A list that is already open is kept, so a test can call `listaPesquisada` for another user
    // beforehand.
    if (!lista)
        listaPesquisada();
    // The list's search leaves its orders under key 2; the load button hands them over only
    // together with the marker's condition.
    LimpaClausulaIn(2);
    if (tipo == JanelaRomaneio::Carregamento)
        aberta.reset(ui::create<TF_AdicionaPedidoRomaneioCarregamento>(nullptr));
    else
        aberta.reset(ui::create<TF_AdicionaPedidoRomaneio>(nullptr));
    // Set before the show handler runs, so that the handler already finds the filter.
    aberta->vFiltro_digitacao_pedido = filtro;
    aberta->onShow();
    return *aberta;
}

QList<qint64> RomaneioTest::candidatos(TCF_AdicionaPedidoRomaneio &j)
{
    QList<qint64> out;
    db::Query &q = *j.Q_Pedidos;
    const int chave = q.fieldByName(QStringLiteral("SEQUENCIAL_PEDIDO")).index();
    for (int r = 0; r < q.recordCount(); ++r)
        out << q.valueAt(r, chave).toInt();
    return out;
}

QList<qint64> RomaneioTest::pedidosDaCarga(TCF_AdicionaPedidoRomaneio &j)
{
    QList<qint64> out;
    db::Query &q = *j.Q_Pedido_Romaneio;
    // With no open load query the answer is an empty list, decided before the field is looked up.
    if (!q.isActive())
        return out;
    const int chave = q.fieldByName(QStringLiteral("SEQUENCIAL_PEDIDO")).index();
    for (int r = 0; r < q.recordCount(); ++r)
        out << q.valueAt(r, chave).toInt();
    return out;
}

qint64 RomaneioTest::romaneio(int expedido, const QString &usuario)
{
    // Dated by the database server's clock, which the fixed clocks of the tests do not affect.
    return sql(QStringLiteral(
                   "INSERT INTO nuvra_ven.romaneio (codigo_empresa, data, usuario_visto, "
                   "expedido, sequencial_regiao_venda) VALUES ($1, localtimestamp(0), "
                   "$2, $3, $4) RETURNING sequencial_romaneio"),
               {c->empresa, usuario.isEmpty() ? c->usuario : usuario, expedido, c->regiaoPadrao})
        .toInt();
}

void RomaneioTest::carrega(qint64 pedido, qint64 romaneio, int ordem)
{
    sql(QStringLiteral("UPDATE nuvra_ven.pedido SET sequencial_romaneio = $2, "
                       "ordem_carregamento = $3 WHERE sequencial_pedido = $1"),
        {pedido, romaneio, ordem});
}

qint64 RomaneioTest::candidato(const Pedido &p)
{
    const qint64 chave = pedido(p);
    // Ten units at 2.00 give the order a value of 20.00.
    item(chave, 10, 2);
    return chave;
}

} // namespace erp::test
