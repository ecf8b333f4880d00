/*
 * Fills the database with orders, runs the order list window over them and checks the rows, marks,
 * defaults, colours and messages that result. A test usually writes its rows first, pins the two
 * clocks, opens the window with abreLista() and then sets controls and calls their handlers by
 * hand, as the user's clicks would. listados() reads the listed order keys back, while m_dialogs
 * holds the messages shown. Direct writes made after the window is open come after
 * c->comoAdministrador(), because by then the session may be running as an ordinary user.
 */
#include "PedidoFixture.h"

#include "Rotinas.h"
#include "core/Error.h"
#include "db/Query.h"
#include "forms/BaseForms.h"
#include "integrations/U_SEFAZ.h"
#include "orders/PedidoSql.h"
#include "orders/U_DigitacaoPedido.h"
#include "ui/Clock.h"
#include "ui/Grid.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QGroupBox>
#include <QLineEdit>

#include <gtest/gtest.h>

#include <libpq-fe.h>

using erp::Value;

namespace erp::test {
namespace {

using ListaPedidosTest = PedidoTest;

// With the time left out, QDateTime turns the invalid QTime into midnight. This matters to the
// tests: orders built this way are issued at exactly 00:00, which the drill-down needs to match
// them, while an order issued at 10:15 is not found.
QDateTime as(const QDate &d, const QTime &t = QTime())
{
    return QDateTime(d, t);
}

// The search by field, operator and text, with the period and status boxes, on an injected
// server clock.
TEST_F(ListaPedidosTest, PesquisaPorCampoPeriodoESituacao)
{
    // A midweek day gives both week periods something to tell apart. Weeks run Monday to Sunday,
    // so last week is 3 to 9 March and this week starts on the 10th. The assertion stops the test
    // if the date does not fall where the expectations assume.
    const QDate quarta(2031, 3, 12); // a Wednesday
    ASSERT_EQ(quarta.dayOfWeek(), 3);
    // A team has a key and a separate code. The order row stores the key, but the search text
    // "E-<code>" uses the code, so the helper hands both back.
    qint64 codigoEquipe = 0;
    const qint64 equipe = c->equipe(c->grupoPadrao, &codigoEquipe);
    c->equipeUsuario(c->usuario, equipe);
    const qint64 outraCategoria = c->categoria(QStringLiteral("V"));

    // Orders made here get one item. The orders daEquipe and antigo are built without this helper
    // and have none, which is why the detail check at the end of the loop expects 0 rows for those
    // two and 1 for the others.
    auto emitido = [&](const QDate &d, const QString &situacao = QStringLiteral("A")) {
        Pedido p;
        p.emissao = as(d);
        p.situacao = situacao;
        const qint64 k = pedido(p);
        item(k, 1, 10);
        return k;
    };
    const qint64 segundaPassada = emitido(QDate(2031, 3, 3));
    const qint64 domingoPassado = emitido(QDate(2031, 3, 9));
    emitido(QDate(2031, 3, 2)); // the Sunday before last week: outside it
    const qint64 segundaAtual = emitido(QDate(2031, 3, 10));
    const qint64 hoje = emitido(quarta);
    const qint64 cancelado = emitido(quarta, QStringLiteral("C"));
    // Status X belongs to none of the status boxes. The order is still listed while the boxes are
    // all ticked, and disappears once one is unticked, as the last case checks.
    const qint64 semSituacao = emitido(quarta, QStringLiteral("X"));
    Pedido p;
    p.emissao = as(quarta);
    p.equipe = equipe;
    p.digitadoPor = c->usuario;
    const qint64 daEquipe = pedido(p);
    p = {};
    // The sole order dated inside the custom period of 2019 to 2020 set in the loop, and the one
    // with the other category. It serves both the search by number outside the period and the "<>"
    // search on the category.
    p.emissao = as(QDate(2020, 1, 1));
    p.categoria = outraCategoria;
    const qint64 antigo = pedido(p);
    const qint64 carregado = emitido(QDate(2031, 1, 5));
    // The order's own key is reused as the key of its romaneio row. Searching the romaneio field
    // for that number must then find this order, although it was issued in January and the period
    // says "Hoje".
    sql(QStringLiteral("INSERT INTO nuvra_ven.romaneio (sequencial_romaneio) VALUES ($1)"),
        {carregado});
    sql(QStringLiteral(
            "UPDATE nuvra_ven.pedido SET sequencial_romaneio = $1 WHERE sequencial_pedido = $1"),
        {carregado});

    // Two output invoices, the later one cancelled: the order is listed once, with the other.
    const qint64 duasNotas = emitido(QDate(2031, 1, 6));
    sql(QStringLiteral("UPDATE nuvra_ven.pedido SET data_faturamento = data_emissao WHERE "
                       "sequencial_pedido = $1"),
        {duasNotas});
    const qint64 notaEmVigor = c->notaSaida(duasNotas);
    c->notaSaida(duasNotas, QStringLiteral("C"));
    // A weight item of a product that weighs nothing: its factor is left out, the list still
    // opens.
    const qint64 semPeso = c->produto(linha, QStringLiteral("KG"));
    sql(QStringLiteral("UPDATE nuvra_ven.produto SET peso_liquido = 0 WHERE "
                       "sequencial_produto = $1"),
        {semPeso});
    Pedido pesoZero;
    pesoZero.emissao = as(QDate(2031, 1, 7));
    const qint64 deProdutoSemPeso = pedido(pesoZero);
    item(deProdutoSemPeso, 5, 10, 0, {}, {}, QStringLiteral("P"), Value(0), semPeso);

    // Both clocks are pinned before the window opens, so "Hoje" and the week periods are worked
    // out from 12 March 2031 whatever day the test runs on.
    const ui::ScopedClocks relogio(ui::fixedClock(as(quarta, QTime(9, 0))),
                                   ui::fixedClock(as(quarta, QTime(9, 0))));
    TF_DigitacaoPedido &l = abreLista();
    const QString cliente = QString::number(c->clientePadrao);

    // One search and its result. The boxes in desmarcadas are unticked after the rest have been
    // ticked again, and esperado is a set because the order of the rows is not under test here.
    struct Caso
    {
        const char *nome;
        const char *campo;
        const char *operador;
        QString texto;
        const char *periodo;
        QList<QCheckBox *> desmarcadas;
        QSet<qint64> esperado;
    };
    // The cancelled order and the one with status X belong here too, because with the boxes all
    // ticked the status does not narrow the search. The last case unticks one box and expects just
    // two of these four.
    const QSet<qint64> deHoje = {hoje, cancelado, semSituacao, daEquipe};
    // The cases with a full order number or romaneio number find orders from other years or months
    // under "Hoje", so an exact number overrides the period. With the text left empty, the same
    // fields fall back to the period. The client cases take pieces of the default client's code:
    // four characters from its third for "Contendo", and its first five for "Iniciado".
    const Caso casos[] = {
        {"número ignora período e situações",
         "Número Pedido",
         "=",
         QString::number(antigo),
         "Hoje",
         {l.cbAprovados},
         {antigo}},
        {"romaneio vazio aplica o período", "Romaneio", "=", QString(), "Hoje", {}, deHoje},
        {"romaneio pelo número", "Romaneio", "=", QString::number(carregado), "Hoje", {}, {carregado}},
        {"semana passada numa quarta",
         "Número Pedido",
         "=",
         QString(),
         "Semana Passada",
         {},
         {segundaPassada, domingoPassado}},
        {"esta semana",
         "Número Pedido",
         "=",
         QString(),
         "Esta Semana",
         {},
         deHoje + QSet<qint64>{segundaAtual}},
        {"E-12 procura a equipe 12",
         "Equipe de Venda",
         "=",
         QStringLiteral("E-%1").arg(codigoEquipe),
         "Hoje",
         {},
         {daEquipe}},
        {"cliente contendo parte do código",
         "Cliente",
         "Contendo",
         cliente.mid(2, 4),
         "Hoje",
         {},
         deHoje - QSet<qint64>{}},
        {"cliente iniciado", "Cliente", "Iniciado", cliente.left(5), "Hoje", {}, deHoje},
        {"cliente finalizado por outro código",
         "Cliente",
         "Finalizado",
         QStringLiteral("X"),
         "Hoje",
         {},
         {}},
        {"categoria diferente",
         "Categoria",
         "<>",
         QString::number(c->categoriaVenda),
         "Periodo Personalizado",
         {},
         {antigo}},
        {"duas notas de saída, listado uma vez",
         "Número Pedido",
         "=",
         QString::number(duasNotas),
         "Hoje",
         {},
         {duasNotas}},
        {"produto de peso 0 não derruba a lista",
         "Número Pedido",
         "=",
         QString::number(deProdutoSemPeso),
         "Hoje",
         {},
         {deProdutoSemPeso}},
        {"sete caixas escondem os sem situação",
         "Número Pedido",
         "=",
         QString(),
         "Hoje",
         {l.cbCancelados},
         {hoje, daEquipe}},
    };
    // One window serves the whole table, so each pass must set every control again. A control left
    // out here would carry its value over from the case before.
    for (const Caso &k : casos) {
        SCOPED_TRACE(k.nome);
        l.ComboCampo->setCurrentText(QString::fromUtf8(k.campo));
        l.ComboOperador->setCurrentText(QString::fromUtf8(k.operador));
        l.Word_Search->setText(k.texto);
        l.ComboPeriodo->setCurrentText(QString::fromUtf8(k.periodo));
        // These dates count only under "Periodo Personalizado". The other cases leave them set as
        // well and still find orders of 2031, which shows that the chosen period wins over the two
        // date boxes.
        l.Data->setDate(QDate(2019, 1, 1));
        l.DataFinal->setDate(QDate(2020, 12, 31));
        // Ticking the "all" box and running its handler ticks the single boxes again, undoing what
        // the previous case unticked. The boxes of this case are unticked after that; the other
        // order would lose them.
        l.cbSituacoes->setChecked(true);
        l.cbSituacoesClick();
        for (QCheckBox *box : k.desmarcadas) {
            box->setChecked(false);
            l.SituacaoClick(box);
        }
        l.B_LocalizaClick();
        const QList<qint64> achados = listados();
        EXPECT_EQ(QSet<qint64>(achados.begin(), achados.end()), k.esperado);
        // Turning the list into a set hides repeats, so the length is compared as well. An order
        // joined to two invoices would give a set of 1 but a list of 2.
        EXPECT_EQ(achados.size(), k.esperado.size()) << "an order listed twice";
        // The set check cannot tell which of the two invoices was joined, so this case also
        // compares the number shown with that of the invoice still in force.
        if (k.esperado == QSet<qint64>{duasNotas}) {
            EXPECT_EQ(l.MainTable->fieldByName(QStringLiteral("NR_NF")).value().toInt(),
                      sql(QStringLiteral("SELECT numero_nota FROM nuvra_mat.nota_saida WHERE "
                                         "sequencial_nota_saida = $1"),
                          {notaEmVigor})
                          .toInt());
        }
        // the item rows of the listed orders are loaded with them
        for (const qint64 k2 : achados)
            EXPECT_EQ(l.view_Pedido
                          ->detailRecords(l.MainTable->recNo() >= 0 ? achados.indexOf(k2) : 0)
                          .size(),
                      k2 == antigo || k2 == daEquipe ? 0 : 1);
    }
    EXPECT_FALSE(l.cbSituacoes->isChecked()); // the last case left a box unticked
}

// "Mês Passado" on 1 March of a leap year is the whole of February.
TEST_F(ListaPedidosTest, MesPassadoEmPrimeiroDeMarco)
{
    const QDate primeiro(2032, 3, 1);
    QSet<qint64> fevereiro;
    // The dates sit on both sides of each end of the month: 31 January and 1 March must stay out,
    // 1 and 29 February must come in.
    for (const QDate d : {QDate(2032, 1, 31), QDate(2032, 2, 1), QDate(2032, 2, 29), primeiro}) {
        Pedido p;
        // An afternoon time tests the upper end of the period. The order of 29 February at 15:30
        // must be found although DATA_FINAL is 29 February at 00:00, so the search has to cover
        // that whole last day.
        p.emissao = as(d, QTime(15, 30));
        const qint64 k = pedido(p);
        if (d.month() == 2)
            fevereiro << k;
    }
    // The second clock stands five minutes past midnight on 1 March, the earliest part of a day
    // whose "last month" is February.
    const ui::ScopedClocks relogio(ui::fixedClock(as(primeiro)),
                                   ui::fixedClock(as(primeiro, QTime(0, 5))));
    TF_DigitacaoPedido &l = abreLista();
    l.ComboPeriodo->setCurrentText(QStringLiteral("Mês Passado"));
    l.B_LocalizaClick();
    const QList<qint64> achados = listados();
    EXPECT_EQ(QSet<qint64>(achados.begin(), achados.end()), fevereiro);
    EXPECT_EQ(l.MainTable->fieldByName(QStringLiteral("DATA")).value(),
              Value(as(QDate(2032, 2, 1))));
    EXPECT_EQ(l.MainTable->fieldByName(QStringLiteral("DATA_FINAL")).value(),
              Value(as(QDate(2032, 2, 29))));
}

// A text that is no number for a numeric field is refused by name, and the list keeps its rows.
TEST_F(ListaPedidosTest, TextoQueNaoENumeroERecusado)
{
    // The default order is issued on the fixture's day. Pinning the clocks to that day puts it in
    // the period the window opens with, so a plain search lists it.
    const ui::ScopedClocks relogio(ui::fixedClock(as(c->dia)), ui::fixedClock(as(c->dia)));
    const qint64 k = pedido();
    TF_DigitacaoPedido &l = abreLista();
    l.B_LocalizaClick();
    // This row is the baseline for the loop below. Without a row listed beforehand, a refused
    // search that emptied the list would look the same as one that kept it.
    ASSERT_EQ(listados(), QList<qint64>{k});
    struct Caso
    {
        const char *campo;
        const char *operador;
        const char *texto;
    };
    // The near misses matter most. "1O" ends in the letter O, and "12A" must be refused as a
    // whole, not cut down to 12. "E-" has the team prefix but no code after it, and "Contendo"
    // with "X" shows that a partial match on the team also needs a number.
    const Caso casos[] = {
        {"Categoria", "=", "ABC"},
        {"Cliente", ">=", "1O"},
        {"Equipe de Venda", "=", "E-"},
        {"Equipe de Venda", "Contendo", "X"},
        {"Região de Venda", "<", "norte"},
        {"Número Pedido", "=", "12A"},
        {"Número Pedido", ">", "um"},
    };
    for (const Caso &caso : casos) {
        SCOPED_TRACE(caso.texto);
        l.ComboCampo->setCurrentText(QString::fromUtf8(caso.campo));
        l.ComboOperador->setCurrentText(QString::fromUtf8(caso.operador));
        l.Word_Search->setText(QString::fromUtf8(caso.texto));
        // Clearing the record first lets the count of 1 below stand for this case alone.
        m_dialogs.clearRecords();
        // The handler shows its warning and then throws Abort, which ends the search without a
        // second message. The warning must name the field that was searched, and the rows listed
        // before must still be there.
        EXPECT_THROW(l.B_LocalizaClick(), erp::Abort);
        ASSERT_EQ(m_dialogs.messages().size(), 1);
        EXPECT_TRUE(m_dialogs.lastMessage().text.contains(QString::fromUtf8(caso.campo)));
        EXPECT_EQ(m_dialogs.lastMessage().icon, ui::Icon::Warning);
        EXPECT_EQ(listados(), QList<qint64>{k});
    }
}

// An operator the list does not offer is refused before the search and never reaches the
// statement; the list keeps its rows.
TEST_F(ListaPedidosTest, OperadorForaDaListaERecusado)
{
    const ui::ScopedClocks relogio(ui::fixedClock(as(c->dia)), ui::fixedClock(as(c->dia)));
    const qint64 k = pedido();
    TF_DigitacaoPedido &l = abreLista();
    l.B_LocalizaClick();
    ASSERT_EQ(listados(), QList<qint64>{k});
    l.ComboCampo->setCurrentText(QStringLiteral("Cliente"));
    // A combo box that is not editable ignores setCurrentText() for a text it does not hold, so
    // the entry has to be added before it can be chosen.
    l.ComboOperador->addItem(QStringLiteral("= 0 OR 1 ="));
    l.ComboOperador->setCurrentText(QStringLiteral("= 0 OR 1 ="));
    // The text is a valid number, so the refusal can come only from the operator. Joined into a
    // statement, the three parts would read as client = 0 OR 1 = 1, which is true for every row.
    l.Word_Search->setText(QStringLiteral("1"));
    EXPECT_THROW(l.B_LocalizaClick(), erp::Error);
    EXPECT_EQ(listados(), QList<qint64>{k});
}

// The company combo shows the code in two digits after the place of its sign: "( 47) ...".
TEST_F(ListaPedidosTest, EmpresaComCodigoDeDoisDigitos)
{
    // The company, its parameters row and the user's permission for it are written before the
    // window opens, so that the combo can already hold the company when it is read.
    sql(QStringLiteral("INSERT INTO nuvra_fis.empresa (codigo_empresa, razao_social) VALUES (47, "
                       "'Frigorífico Quarenta e Sete')"));
    sql(QStringLiteral("INSERT INTO nuvra_ven.parametros (codigo_empresa) VALUES (47)"));
    c->permiteEmpresa(c->usuario, 47);
    TF_DigitacaoPedido &l = abreLista();
    // findText() returns -1 when no entry matches and by default compares the whole text with its
    // case, so the blank before 47 is part of what is checked.
    EXPECT_GE(l.ComboEmpresa->findText(QStringLiteral("( 47) Frigorífico Quarenta e Sete")), 0);
}

// The drill-down's narrowing of both branches to one order of one day.
TEST_F(ListaPedidosTest, DrillDownEstreitaAUmPedido)
{
    const QString invisivel = c->novoUsuario(true, 0, 0);
    const qint64 outraEmpresa = c->novaEmpresa(QStringLiteral("Outra"));
    // The other company's filter setting is E while the standard company's is R. The check further
    // down uses the difference to prove that the parameters row read belongs to the company of the
    // order found.
    sql(QStringLiteral("INSERT INTO nuvra_ven.parametros (codigo_empresa, filtro_digitacao_pedido) "
                       "VALUES ($1, 'E')"),
        {outraEmpresa});
    const qint64 visivel = pedido();
    const qint64 container = pedido();
    sql(QStringLiteral("INSERT INTO nuvra_ven.container (sequencial_pedido) VALUES ($1)"),
        {container});
    Pedido p;
    // The drill-down is given the day at midnight. An order issued at 10:15 on that same day does
    // not equal it and must not be found.
    p.emissao = as(c->dia, QTime(10, 15));
    const qint64 comHora = pedido(p);
    p = {};
    p.empresa = outraEmpresa;
    const qint64 deOutra = pedido(p);

    struct Caso
    {
        const char *nome;
        QString usuario;
        qint64 pedido;
        qint64 empresa;
        bool acha;
    };
    const Caso casos[] = {
        {"visível", {}, visivel, c->empresa, true},
        {"usuário que não o vê", invisivel, visivel, c->empresa, false},
        {"pedido de container", {}, container, c->empresa, false},
        {"emissão com hora", {}, comHora, c->empresa, false},
        {"outra empresa", {}, deOutra, outraEmpresa, true},
    };
    for (const Caso &k : casos) {
        SCOPED_TRACE(k.nome);
        TF_DigitacaoPedido &l = abreLista(k.usuario);
        l.origem = QStringLiteral("CO");
        estreita(l, k.pedido, k.empresa, Value(as(c->dia)));
        EXPECT_EQ(listados(), k.acha ? QList<qint64>{k.pedido} : QList<qint64>{});
        // The checks below read the current row of the list, which exists only in the cases that
        // find an order.
        if (k.acha) {
            // The query is closed, given the company of this case and opened again, since a new
            // parameter value takes effect when the statement is run.
            l.Q_Parametros->close();
            l.Q_Parametros->setParam(QStringLiteral("codigo_empresa"), Value(k.empresa));
            l.Q_Parametros->open();
            EXPECT_EQ(l.MainTable->fieldByName(QStringLiteral("CODIGO_EMPRESA")).asInteger(),
                      k.empresa);
            EXPECT_EQ(l.Q_Parametros->fieldByName(QStringLiteral("filtro_digitacao_pedido"))
                          .asString(),
                      k.empresa == outraEmpresa ? QStringLiteral("E") : QStringLiteral("R"));
            // the list's own re-run keeps container orders (origin "CO")
            l.B_LocalizaClick();
            // What is checked here is the CONSULTA parameter of the statement that the search has
            // just run, not the rows it returned.
            EXPECT_EQ(l.MainTable->paramByName(QStringLiteral("CONSULTA")).value(), Value(1));
        }
        // Hands the session back to the administrator before the next case opens the window,
        // possibly as a different user.
        c->comoAdministrador();
    }
}

// The defaults of a new order row: a future period start, the occurrence row, the two alerts.
TEST_F(ListaPedidosTest, PadroesDoPedidoNovo)
{
    const QDate hoje(2031, 3, 14);
    sql(QStringLiteral("UPDATE nuvra.config_nuvra SET controla_numeracao_pedido = 1"));
    // Switches on both alerts and sets automatic cancellation to 5 days. That number goes into the
    // day count of the first message.
    sql(QStringLiteral("UPDATE nuvra_ven.parametros SET emitir_alerta_pedido_pendente = 1, "
                       "cancelar_aut_pedidos = 1, "
                       "dias_cancelamento_pedido = 5, emitir_alert_pedido_dt_futura = 1 WHERE "
                       "codigo_empresa = $1"),
        {c->empresa});
    sql(QStringLiteral("UPDATE nuvra_rh.funcionario SET id_entidade = (SELECT id_entidade FROM "
                       "nuvra_fin.representante "
                       "WHERE codigo_representante = $2) WHERE username = $1"),
        {c->usuario, c->representantePadrao});
    // This one order sets off both alerts: it was typed three days earlier and is still open, and
    // its delivery lies four days ahead. With today at 14 March, that means typed on the 11th and
    // delivered on the 18th.
    Pedido p;
    p.emissao = as(hoje.addDays(-3));
    p.situacao = QStringLiteral("E");
    const qint64 pendente = pedido(p);
    sql(QStringLiteral("UPDATE nuvra_ven.pedido SET data_criacao = $2, data_entrega = $3 WHERE "
                       "sequencial_pedido = $1"),
        {pendente, as(hoje.addDays(-3)), as(hoje.addDays(4))});

    const ui::ScopedClocks relogio(ui::fixedClock(as(hoje, QTime(8, 0))),
                                   ui::fixedClock(as(hoje, QTime(8, 0))));
    TF_DigitacaoPedido &l = abreLista();
    // FormShow is called by hand. The numbering switch is asserted before the insert because
    // NUMERO_PEDIDO is expected to equal the new key with that switch on.
    l.FormShow();
    l.B_LocalizaClick();
    ASSERT_EQ(l.v_controla_numeracao_pedido, 1);
    // A period start later than today becomes the issue date of the new order, here 16 March. The
    // second insert below covers the opposite case.
    l.Data->setDate(hoje.addDays(2));
    // Drops messages from opening and searching, so that the two counted below come from the
    // insert.
    m_dialogs.clearRecords();
    l.MainTable->insert();
    // The key is already there after insert(), before anything is posted. The order number and the
    // occurrence row both depend on having it this early.
    const qint64 chave = l.MainTable->fieldByName(QStringLiteral("SEQUENCIAL_PEDIDO")).asInteger();
    EXPECT_EQ(l.MainTable->fieldByName(QStringLiteral("DATA_EMISSAO")).value(),
              Value(as(hoje.addDays(2))));
    EXPECT_EQ(l.MainTable->fieldByName(QStringLiteral("NUMERO_PEDIDO")).asInteger(), chave);
    EXPECT_EQ(l.MainTable->fieldByName(QStringLiteral("SITUACAO")).asString(), QStringLiteral("A"));
    EXPECT_EQ(l.MainTable->fieldByName(QStringLiteral("SITUACAO_PED")).asString(),
              QStringLiteral("Incompleto"));
    EXPECT_EQ(l.MainTable->fieldByName(QStringLiteral("USUARIO_DIGITACAO")).asString(), c->usuario);
    EXPECT_EQ(l.MainTable->fieldByName(QStringLiteral("DESCRICAO_CARTAO_SITUACAO")).asString(),
              QStringLiteral("Aguardando geração do link."));
    // The occurrence row is already in the database while the order itself is still an unposted
    // row of the dataset.
    EXPECT_EQ(
        sql(QStringLiteral(
                "SELECT count(*) FROM nuvra_ven.ocorrencia_pedido WHERE sequencial_pedido = $1 "
                "AND status_pedido = 0"),
            {chave})
            .toInt(),
        1);
    // The count is asserted first because the next checks index the messages by position: the
    // pending-order alert comes first, the future-delivery alert second.
    ASSERT_EQ(m_dialogs.messages().size(), 2);
    // delivery on day +4 plus 5 days of automatic cancellation, counted from today
    EXPECT_EQ(m_dialogs.messages()[0].text,
              QStringLiteral(
                  "Atenção! Existem pedidos pendentes digitados em dias anteriores, verifique para "
                  "atualizar "
                  "as infromações. Não havendo atualizações o pedido será cancelado em 9 dias!"));
    EXPECT_EQ(m_dialogs.messages()[1].text,
              QStringLiteral("Atenção! Existem pedidos digitados em dias anteriores com data "
                             "entrega futura, verifique "
                             "os pedidos para evitar futuros problemas!"));
    l.MainTable->cancel();

    // With the period start today or earlier, today.
    l.Data->setDate(hoje.addDays(-10));
    l.MainTable->insert();
    // A start of 4 March lies in the past, so today is used instead. The value is midnight
    // although the clock says 08:00, so a new order carries no time of day in its issue date.
    EXPECT_EQ(l.MainTable->fieldByName(QStringLiteral("DATA_EMISSAO")).value(), Value(as(hoje)));
    l.MainTable->cancel();

    // A sequence name that is not an identifier never reaches the database.
    c->comoAdministrador();
    // The name is changed while the window is already open. The error below quotes the new text,
    // so the name is read again after opening and not kept from then.
    sql(QStringLiteral(
            "UPDATE nuvra_ven.parametros SET sq_pedido = 'nuvra_ven.sq_pedido; select 1' WHERE "
            "codigo_empresa = $1"),
        {c->empresa});
    try {
        l.MainTable->insert();
        ADD_FAILURE() << "the insert took a sequence name that is no identifier";
    } catch (const erp::Error &e) {
        EXPECT_EQ(e.message(), QStringLiteral("Sequence nuvra_ven.sq_pedido; select 1 não existe!"));
    }
}

// The mark walks take the rows the grid shows, after its column filter.
// The item rows count an item's released-price log rows (only releases) and its lot rows.
TEST_F(ListaPedidosTest, ItensContamLiberacoesELotes)
{
    // Three items for three situations: releases, a refusal and lots together; a refusal alone;
    // and no rows at all. The last one must still be listed, with zeros.
    const qint64 k = pedido();
    const qint64 comTudo = item(k, 1, 10);
    const qint64 soRecusa = item(k, 1, 10);
    const qint64 semNada = item(k, 1, 10);
    for (const auto &[doItem, liberacao] : {std::pair{comTudo, 1},
                                            std::pair{comTudo, 1},
                                            std::pair{comTudo, 0},
                                            std::pair{soRecusa, 0}})
        sql(QStringLiteral("INSERT INTO nuvra_ven.log_liberacao_preco (sequencial_item_pedido, "
                           "liberacao) VALUES ($1, $2)"),
            {doItem, liberacao});
    sql(QStringLiteral("INSERT INTO nuvra_ven.item_pedido_lote (sequencial_item_pedido, lote) "
                       "VALUES ($1, 'L1'), ($1, 'L2'), ($1, 'L3')"),
        {comTudo});
    const ui::ScopedClocks relogio(ui::fixedClock(as(c->dia)), ui::fixedClock(as(c->dia)));
    TF_DigitacaoPedido &l = abreLista();
    l.B_LocalizaClick();
    ASSERT_EQ(listados(), QList<qint64>{k});
    // The counts are kept by item key, so the check does not depend on the order in which the
    // query returns its rows.
    QMap<qint64, std::pair<qint64, qint64>> contagens;
    db::Query &itens = *l.Q_ItemPedido;
    for (itens.first(); !itens.eof(); itens.next())
        contagens[itens.fieldByName(QStringLiteral("SEQUENCIAL_ITEM_PEDIDO")).value().toInt()]
            = {itens.fieldByName(QStringLiteral("LIBERADO")).value().toInt(),
               itens.fieldByName(QStringLiteral("TEM_ITEM_LOTE")).value().toInt()};
    // The first item has two releases, one refusal and three lots. It must show 2 and 3: counting
    // the refusal would give 3, and joining both tables before counting would multiply them to 2 x
    // 3 = 6.
    const QMap<qint64, std::pair<qint64, qint64>> esperado = {{comTudo, {2, 3}},
                                                              {soRecusa, {0, 0}},
                                                              {semNada, {0, 0}}};
    EXPECT_EQ(contagens, esperado);
}

// The list reads its item rows with the statuses its order statement has just read instead of
// the orders' rows: every column must keep the value the item statement gives for one order
// (the weight follows the status: invoiced, cancelled or neither).
TEST_F(ListaPedidosTest, ItensDaListaComoOsDoPedido)
{
    std::vector<qint64> pedidos;
    for (const char *situacao : {"A", "F", "C"}) {
        Pedido p;
        p.situacao = QString::fromLatin1(situacao);
        const qint64 k = pedido(p);
        item(k, 3, 10, 1, Value(2), Value(7.5), QStringLiteral("U"), Value(1.25));
        item(k, 2.5, 12, 0, {}, {}, QStringLiteral("P"));
        pedidos.push_back(k);
    }
    // The two weights differ on purpose. Were they equal, a list that took the wrong one for an
    // order's status would still pass.
    sql(QStringLiteral("UPDATE nuvra_ven.item_pedido SET peso = 4, pesado_peso = 6 WHERE "
                       "sequencial_pedido = ANY($1)"),
        {Value(QStringLiteral("{%1,%2,%3}").arg(pedidos[0]).arg(pedidos[1]).arg(pedidos[2]))});
    const ui::ScopedClocks relogio(ui::fixedClock(as(c->dia)), ui::fixedClock(as(c->dia)));
    TF_DigitacaoPedido &l = abreLista();
    l.B_LocalizaClick();
    ASSERT_EQ(listados().size(), 3);
    // This local name hides the fixture's own lista, the window holder that another test resets.
    // Here it is the item query that the list has already filled.
    db::Query &lista = *l.Q_ItemPedido;
    db::Query umPedido(&DataBase());
    umPedido.setSql(TextoItensPedido());
    // The filter marker is replaced by nothing, leaving the order and company parameters to choose
    // the rows.
    SubstituiMarcadorSQL(umPedido, QStringLiteral("/*FILTRO*/"), QString());
    int comparados = 0;
    for (const qint64 k : pedidos) {
        SCOPED_TRACE(k);
        umPedido.close();
        umPedido.setParam(QStringLiteral("SEQUENCIAL_PEDIDO"), Value(k));
        umPedido.setParam(QStringLiteral("CODIGO_EMPRESA"),
                          l.MainTable->fieldByName(QStringLiteral("CODIGO_EMPRESA")).value());
        umPedido.open();
        ASSERT_EQ(umPedido.recordCount(), 2);
        for (umPedido.first(); !umPedido.eof(); umPedido.next()) {
            const Value item = umPedido.fieldByName(QStringLiteral("SEQUENCIAL_ITEM_PEDIDO")).value();
            // The two queries may return their rows in different orders, so the list is moved to
            // the same item first. The assertion stops the test if it is missing, since the
            // columns would then be compared with another item's.
            ASSERT_TRUE(lista.locate(QStringLiteral("SEQUENCIAL_ITEM_PEDIDO"), {item}));
            // Columns are matched by name, taking the names from the single-order query. An extra
            // column in the list would go unnoticed without this count.
            ASSERT_EQ(lista.fieldCount(), umPedido.fieldCount());
            for (int f = 0; f < umPedido.fieldCount(); ++f) {
                SCOPED_TRACE(umPedido.field(f).fieldName().toStdString());
                EXPECT_EQ(lista.fieldByName(umPedido.field(f).fieldName()).value(),
                          umPedido.field(f).value());
            }
            ++comparados;
        }
    }
    // Three orders with two items each. The total guards against a loop that ran over nothing and
    // so compared nothing.
    EXPECT_EQ(comparados, 6);
}

// Checks that the marking commands work on the rows the grid shows, and that the marks outlive a
// change of filter. The marks build on each other from step to step, so the order of the commands
// is part of the test.
TEST_F(ListaPedidosTest, MarcasDepoisDoFiltroDaColuna)
{
    const qint64 outroCliente = c->cliente(QStringLiteral("22222222000191"));
    const qint64 a = pedido();
    Pedido p;
    p.cliente = outroCliente;
    const qint64 b = pedido(p);
    const qint64 d = pedido(p);
    const ui::ScopedClocks relogio(ui::fixedClock(as(c->dia)), ui::fixedClock(as(c->dia)));
    TF_DigitacaoPedido &l = abreLista();
    l.B_LocalizaClick();
    ASSERT_EQ(listados().size(), 3);
    // The marks are read from the dataset by record index, not through the grid. Rows hidden by
    // the column filter are therefore included, and the current record does not move.
    auto marcas = [&] {
        QMap<qint64, qint64> out;
        const int k = l.MainTable->fieldByName(QStringLiteral("SEQUENCIAL_PEDIDO")).index();
        const int s = l.MainTable->fieldByName(QStringLiteral("SELECIONA")).index();
        for (int r = 0; r < l.MainTable->recordCount(); ++r)
            out[l.MainTable->valueAt(r, k).toInt()] = l.MainTable->valueAt(r, s).toInt();
        return out;
    };
    const int numero = l.view_Pedido->columnByField(QStringLiteral("NUMERO_PEDIDO"))->index();
    EXPECT_EQ(l.view_Pedido->footerText(numero), QStringLiteral("3 Pedidos"));
    l.view_Pedido
        ->setColumnFilter(l.view_Pedido->columnByField(QStringLiteral("CODIGO_CLIENTE"))->index(),
                          {Value(outroCliente)});
    EXPECT_EQ(l.view_Pedido->shownRecords().size(), 2);
    EXPECT_EQ(l.view_Pedido->footerText(numero), QStringLiteral("2 Pedidos"));
    // With the filter on, the order of the other client is hidden and must stay at 0, while the
    // two shown orders go to 1.
    l.b_SelecionarTodosClick();
    EXPECT_EQ(marcas(), (QMap<qint64, qint64>{{a, 0}, {b, 1}, {d, 1}}));
    EXPECT_FALSE(l.vSelecao);
    l.view_Pedido->clearColumnFilters();
    // With the filter gone the inversion reaches the three orders, so the marks turn from 0, 1, 1
    // into 1, 0, 0.
    l.b_InverterSelecaoClick();
    EXPECT_EQ(marcas(), (QMap<qint64, qint64>{{a, 1}, {b, 0}, {d, 0}}));
    l.b_DesmarcarTodosClick();
    EXPECT_EQ(marcas(), (QMap<qint64, qint64>{{a, 0}, {b, 0}, {d, 0}}));
    // A mark ticked in the grid posts without passing the save's gate.
    const int linha = l.view_Pedido->viewRowOf(0);
    const int coluna = l.view_Pedido->columnByField(QStringLiteral("SELECIONA"))->index();
    // Writes through the model with the check-state role, the way a tick in the cell does. Record
    // 0 was unmarked just before, so the 1 read below can come only from this write.
    l.view_Pedido->model()->setData(l.view_Pedido->model()->index(linha, coluna),
                                    Qt::Checked,
                                    Qt::CheckStateRole);
    EXPECT_EQ(l.MainTable->valueAt(0, l.MainTable->fieldByName(QStringLiteral("SELECIONA")).index())
                  .toInt(),
              1);
    EXPECT_FALSE(l.vSelecao); // reset by the post
    // Items under each order: expanded and collapsed by the two commands.
    c->comoAdministrador();
    item(a, 1, 10);
    c->comoUsuario();
    // The item was added after the list had been loaded, so the search is run again to bring it
    // in.
    l.B_LocalizaClick();
    // The collapsed row count is the reference for both commands. Just one of the three orders has
    // an item, so expanding adds its item row and its sum row, and the two orders without items
    // add none.
    const int linhas = l.view_Pedido->model()->rowCount();
    l.b_ExpandirClick();
    // the item, then the sums of the order's items
    ASSERT_EQ(l.view_Pedido->model()->rowCount(), linhas + 2);
    // Finds the order's record and turns its number into a grid row, since the two can differ once
    // rows are expanded. The next row is its first item and the one after that the sums.
    const int linhaA = l.view_Pedido->viewRowOf(
        l.MainTable->locate(QStringLiteral("SEQUENCIAL_PEDIDO"), {Value(a)}) ? l.MainTable->recNo()
                                                                             : -1);
    EXPECT_EQ(l.view_Pedido->detailRecordAt(linhaA + 1), 0);
    EXPECT_TRUE(l.view_Pedido->isDetailFooterRow(linhaA + 2));
    // The position is looked up among the detail columns, because the sum row follows their layout
    // and not that of the order columns.
    const int total = l.view_Pedido->detailColumns().indexOf(
        l.view_Pedido->findChild<ui::GridColumn *>(QStringLiteral("view_ItemPedidoVALOR_TOTAL")));
    EXPECT_EQ(l.view_Pedido->model()->index(linhaA + 2, total).data().toString(),
              QStringLiteral("100,00"));
    EXPECT_EQ(l.view_Pedido->footerText(0), QStringLiteral("Quantidade->"));
    l.b_RetrairClick();
    EXPECT_EQ(l.view_Pedido->model()->rowCount(), linhas);
}

// The permissions row belongs to exactly the session's user: an underscore in the name is no
// wildcard.
TEST_F(ListaPedidosTest, PermissaoDoUsuarioExato)
{
    // PostgreSQL roles are shared by the whole server, so a fresh key in the name avoids clashing
    // with an existing role. The quotes in the statements keep the capitals, which would otherwise
    // be folded to lower case.
    const qint64 k = c->chave();
    const QString usuario = QStringLiteral("TST_%1").arg(k);
    sql(QStringLiteral("CREATE ROLE \"%1\" LOGIN").arg(usuario));
    sql(QStringLiteral("GRANT nuvra_user TO \"%1\"").arg(usuario));
    c->permiteEmpresa(usuario, c->empresa);
    // Another user's row that "TST_<k>" as a LIKE pattern would match.
    sql(QStringLiteral("INSERT INTO nuvra_rh.funcionario (nome, username, cancelar_pedido) VALUES "
                       "('x', $1, 1)"),
        {QStringLiteral("TSTX%1").arg(k)});
    TF_DigitacaoPedido &l = abreLista(usuario);
    EXPECT_TRUE(l.Q_VerificaPermissao->isEmpty());
    // The look-alike row grants cancelling. Had it been taken for this user's, the button would be
    // enabled, so its disabled state confirms the exact match from the user's side.
    EXPECT_FALSE(l.B_Cancela->isEnabled());
    // The companies' rows carry no registry password.
    ASSERT_FALSE(l.Q_Empresa->isEmpty());
    EXPECT_TRUE(l.Q_Empresa->fieldByName(QStringLiteral("SENHA_SINTEGRA")).isNull());
    // The registry lookup lives hidden as long as the list.
    ASSERT_NE(F_SEFAZ, nullptr);
    EXPECT_FALSE(F_SEFAZ->isVisible());
    // Destroying the window must also destroy the lookup form and clear its global pointer. The
    // reference l must not be used after this line.
    lista.reset();
    EXPECT_EQ(F_SEFAZ, nullptr);
}

// The audit row rides on a savepoint of an open transaction (never committing it) and swallows
// its own failure.
TEST_F(ListaPedidosTest, LinhaDeAuditoriaNaTransacaoAberta)
{
    sql(QStringLiteral("UPDATE nuvra.config_nuvra SET ativa_log_auditoria = 1"));
    const QString marca = QStringLiteral("auditoria %1").arg(c->chave());
    TF_DigitacaoPedido &l = abreLista();
    // The rest of the test is about joining a transaction that is already running, so it stops
    // here if none is open.
    ASSERT_TRUE(DataBase().inTransaction());
    // The text is passed in a variable because the call empties it once it has been handled, as
    // the next check shows.
    QString log = marca;
    l.Registra_Log_Nuvra(log, QStringLiteral("Alteração"), QStringLiteral("F_DigitacaoPedido"));
    EXPECT_TRUE(log.isEmpty());
    EXPECT_TRUE(DataBase().inTransaction());
    c->comoAdministrador();
    EXPECT_EQ(sql(QStringLiteral("SELECT count(*) FROM nuvra.log_nuvra WHERE observacao = $1"),
                  {marca})
                  .toInt(),
              1);
    {
        // A second connection cannot see uncommitted rows. Finding 1 row on the first connection
        // and 0 here shows that the audit row was written but not committed.
        Connection outra(connect());
        EXPECT_EQ(execOn(outra.get(),
                         QStringLiteral(
                             "SELECT count(*) FROM nuvra.log_nuvra WHERE observacao = $1"),
                         {marca})
                      .toInt(),
                  0);
    }
    // A failing row (a form name longer than the column) is dropped; the transaction goes on.
    QString outro = QStringLiteral("falha");
    // In PostgreSQL a failed statement blocks the whole transaction until a rollback. The count
    // below still runs and still finds the first row, so the failure was undone back to the
    // savepoint and went no further. The text is emptied in this case too.
    l.Registra_Log_Nuvra(outro, QStringLiteral("Alteração"), QString(200, QLatin1Char('F')));
    EXPECT_TRUE(outro.isEmpty());
    EXPECT_EQ(sql(QStringLiteral("SELECT count(*) FROM nuvra.log_nuvra WHERE observacao = $1"),
                  {marca})
                  .toInt(),
              1);
    // With the audit off nothing is written and the text stays.
    sql(QStringLiteral("UPDATE nuvra.config_nuvra SET ativa_log_auditoria = 0"));
    // The opposite of the two calls above: with the audit switched off, the text is left with the
    // caller.
    QString desligado = QStringLiteral("fica");
    l.Registra_Log_Nuvra(desligado,
                         QStringLiteral("Alteração"),
                         QStringLiteral("F_DigitacaoPedido"));
    EXPECT_EQ(desligado, QStringLiteral("fica"));
}

// Each row is painted in the colour of its status box; the current row in white on dark blue.
TEST_F(ListaPedidosTest, CoresDasSituacoes)
{
    item(pedido(), 1, 10);
    const ui::ScopedClocks relogio(ui::fixedClock(as(c->dia)), ui::fixedClock(as(c->dia)));
    TF_DigitacaoPedido &l = abreLista();
    l.B_LocalizaClick();
    ui::CellStyle estilo;
    // The draw handler is called directly and fills in the style it is given, so the colours can
    // be checked without painting anything.
    l.view_PedidoCustomDrawCell(0, nullptr, estilo);
    EXPECT_EQ(estilo.text, QColor(0, 0, 255)); // an approved order with nothing shipped
    EXPECT_EQ(l.CorSituacao(QStringLiteral("Incompleto")), QColor(255, 0, 0));
    EXPECT_EQ(l.CorSituacao(QStringLiteral("Em Expedição")), QColor(0, 255, 128));
    // A status name without a colour gives a default QColor, which isValid() reports as false, so
    // a caller can tell it from a real colour.
    EXPECT_FALSE(l.CorSituacao(QStringLiteral("Outro")).isValid());
    ui::CellStyle selecionada;
    // The same row is drawn again, now as selected. It comes out white and not blue, so selection
    // overrides the status colour.
    selecionada.selected = true;
    l.view_PedidoCustomDrawCell(0, nullptr, selecionada);
    EXPECT_EQ(selecionada.text, QColor(255, 255, 255));
    EXPECT_EQ(selecionada.background, QColor(10, 36, 106));
    // EqpVenda and RegVenda hand the typed team and region over, "0" otherwise.
    l.ComboCampo->setCurrentText(QStringLiteral("Cliente"));
    l.Word_Search->setText(QStringLiteral("12"));
    EXPECT_EQ(l.EqpVenda(), QStringLiteral("0"));
    EXPECT_EQ(l.RegVenda(), QStringLiteral("0"));
    l.ComboCampo->setCurrentText(QStringLiteral("Região de Venda"));
    l.Word_Search->setText(QString());
    EXPECT_EQ(l.RegVenda(), QStringLiteral("0"));
    l.ComboCampo->setCurrentText(QStringLiteral("Equipe de Venda"));
    // The blanks around the text are trimmed but the "E-" prefix stays, so whoever receives the
    // value must be ready for it.
    l.Word_Search->setText(QStringLiteral(" E-12 "));
    EXPECT_EQ(l.EqpVenda(), QStringLiteral("E-12"));
}

} // namespace
} // namespace erp::test

namespace erp::test {
namespace {

// The search box's field, typing and status boxes switch the other controls as the user expects.
TEST_F(ListaPedidosTest, ControlesDaPesquisa)
{
    TF_DigitacaoPedido &l = abreLista();
    // Leaves an operator and a text from an earlier search in place. Closing the field list must
    // clear the text and put the operator back to "=".
    l.ComboOperador->setCurrentText(QStringLiteral("Contendo"));
    l.Word_Search->setText(QStringLiteral("123"));
    l.ComboCampo->setCurrentText(QStringLiteral("Cliente"));
    l.ComboCampoCloseUp();
    EXPECT_TRUE(l.Word_Search->text().isEmpty());
    EXPECT_EQ(l.ComboOperador->currentText(), QStringLiteral("="));
    // isHidden() looks at the panel's own flag. isVisible() would also be false whenever the
    // window itself is not on screen, whatever the panel's state.
    EXPECT_FALSE(l.pnPesqCliente->isHidden());
    EXPECT_TRUE(l.pnPesqEquipeVendas->isHidden());

    l.ComboCampo->setCurrentText(QStringLiteral("Número Pedido"));
    l.ComboCampoCloseUp();
    // A typed order number overrides the period and the statuses, so those controls are disabled
    // to show that they have no effect.
    l.Word_Search->setText(QStringLiteral("12345"));
    l.Word_SearchChange();
    EXPECT_FALSE(l.ComboPeriodo->isEnabled());
    EXPECT_FALSE(l.cbCancelados->isEnabled());
    // A text of blanks counts as empty, so the period and the statuses apply again and become
    // usable.
    l.Word_Search->setText(QStringLiteral("  "));
    l.Word_SearchChange();
    EXPECT_TRUE(l.ComboPeriodo->isEnabled());
    EXPECT_TRUE(l.gbSituacoes->isEnabled());

    // Unticking one status unticks "all"; ticking the last one back ticks it again.
    l.cbFaturados->setChecked(false);
    l.SituacaoClick(l.cbFaturados);
    EXPECT_FALSE(l.cbSituacoes->isChecked());
    l.cbFaturados->setChecked(true);
    l.SituacaoClick(l.cbFaturados);
    EXPECT_TRUE(l.cbSituacoes->isChecked());
    l.cbSituacoes->setChecked(false);
    l.cbSituacoesClick();
    EXPECT_FALSE(l.cbPendentes->isChecked());
    EXPECT_FALSE(l.cbReprovados->isChecked());

    // The two date boxes are shown just for the custom period. Going back to "Hoje" afterwards
    // checks that the panel is hidden again and not merely shown once.
    l.ComboPeriodo->setCurrentText(QStringLiteral("Periodo Personalizado"));
    l.ComboPeriodoCloseUp();
    EXPECT_FALSE(l.pnData->isHidden());
    l.ComboPeriodo->setCurrentText(QStringLiteral("Hoje"));
    l.ComboPeriodoCloseUp();
    EXPECT_TRUE(l.pnData->isHidden());
}

} // namespace
} // namespace erp::test

namespace erp::test {
namespace {

// Deleting an order's row frees its reserved invoice numbers at once; the order itself goes only
// with the save.
TEST_F(ListaPedidosTest, ExclusaoLiberaNumerosReservados)
{
    const qint64 k = pedido();
    // Reserves invoice number 77 for the order, which gives the deletion something to release.
    sql(QStringLiteral(
            "INSERT INTO nuvra_mat.inutilizacao_nfe (sequencial_pedido, serie, numero_nota) "
            "VALUES ($1, '1', 77)"),
        {k});
    const ui::ScopedClocks relogio(ui::fixedClock(as(c->dia)), ui::fixedClock(as(c->dia)));
    TF_DigitacaoPedido &l = abreLista();
    l.B_LocalizaClick();
    ASSERT_EQ(listados(), QList<qint64>{k});
    // Deletes the row in the dataset without saving. The reserved number must be gone from its
    // table straight away.
    l.MainTable->deleteRecord();
    c->comoAdministrador();
    EXPECT_EQ(
        sql(QStringLiteral(
                "SELECT count(*) FROM nuvra_mat.inutilizacao_nfe WHERE sequencial_pedido = $1"),
            {k})
            .toInt(),
        0);
    // The order is still in its table because the deletion of its row has not been applied to the
    // database.
    EXPECT_EQ(sql(QStringLiteral(
                      "SELECT count(*) FROM nuvra_ven.pedido WHERE sequencial_pedido = $1"),
                  {k})
                  .toInt(),
              1);
}

} // namespace
} // namespace erp::test
