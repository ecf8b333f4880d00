// The item window's other tabs: shipping criteria and their editor, reservations and the box and
// pallet selections, and the export links of an indirect export.
#include "PedidoFixture.h"

#include "Rotinas.h"
#include "core/Error.h"
#include "db/Query.h"
#include "forms/BaseForms.h"
#include "orders/U_DigitacaoPedidoDetalhe.h"
#include "orders/U_DigitacaoPedidoDetalheProduto.h"
#include "orders/U_DigitacaoPedidoDetalheProdutoCriterioExpedicao.h"
#include "orders/U_DigitacaoPedidoDetalheProdutoExportacao.h"
#include "orders/U_DigitacaoPedidoDetalheReservaCaixa.h"
#include "orders/U_DigitacaoPedidoDetalheReservaPallet.h"
#include "ui/Grid.h"

#include <QApplication>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QTabWidget>

#include <functional>

namespace erp::test {
namespace {

// Drives the order item window by calling its click and exit handlers directly, then reads the
// stored rows back with SQL. A test first makes an order with pedidoComItem, which leaves the
// order's key in pedidoAberto, and then calls naJanelaDoItem, which opens that order and hands the
// item window to the test's lambda. A dialog that a command opens is played by a handler
// registered in m_dialogs, so the handler has to be registered before the command is called. The
// derived fixtures add what a tab needs: free stock, stock committed for a second session, or an
// export category.
class AbasItemTest : public PedidoTest
{
protected:
    /// An open order with one item of the piece product; returns the item's key.
    qint64 pedidoComItem(double quantidade,
                         const QString &tipo = QStringLiteral("U"),
                         qint64 produto = 0)
    {
        // The order is created with fechado at 0, and its key replaces the one in pedidoAberto.
        // After a second call naJanelaDoItem can therefore reach only the newer order's item.
        Pedido p;
        p.fechado = 0;
        pedidoAberto = pedido(p);
        // A produto of 0 stands for "not given" and falls back to produtoPeca; itemExportacao
        // passes produtoUnidade instead.
        return item(pedidoAberto,
                    quantidade,
                    10,
                    0,
                    {},
                    {},
                    tipo,
                    {},
                    produto ? produto : produtoPeca);
    }

    /// Runs the order window on the order with an item window over its item, not shown; `dentro`
    /// drives the item window as the tabs' buttons do.
    void naJanelaDoItem(qint64 chave,
                        const std::function<void(TF_DigitacaoPedidoDetalheProduto &)> &dentro)
    {
        // Reads pedidoAberto, so pedidoComItem must have run and `chave` must be an item of that
        // latest order.
        TF_DigitacaoPedido &l = listaDoPedido(pedidoAberto, QStringLiteral("CA"));
        bool abriu = false;
        // The order window runs modally inside B_AlteraClick below, so everything done with the
        // item window happens in this handler, before that click returns.
        m_dialogs.onModal(QStringLiteral("F_DigitacaoPedidoDetalhe"), [&](QWidget *w) {
            abriu = true;
            auto &j = *static_cast<TF_DigitacaoPedidoDetalhe *>(w);
            // The item window works on the order window's own dataset, so the cursor has to stand
            // on the wanted item before that dataset becomes MainTable.
            EXPECT_TRUE(
                j.Q_Item_Pedido->locate(QStringLiteral("SEQUENCIAL_ITEM_PEDIDO"), {Value(chave)}));
            {
                // The item window is a stack object in a block of its own: it is destroyed at the
                // closing brace, before the order window that is its parent is told to leave.
                TF_DigitacaoPedidoDetalheProduto d(&j);
                d.MainTable = j.Q_Item_Pedido;
                F_DigitacaoPedidoDetalheProduto = &d;
                // Nothing is loaded by showing the window here, so the item, the criteria list,
                // the reservation counters and the criterion controls are loaded by hand before
                // the test's own steps.
                d.MostraItem();
                d.AtualizaListaCriterio();
                d.AtualizaDadosReserva();
                d.AtualizaCriterio();
                dentro(d);
            }
            j.exibeMensagem = false;
            j.B_Sair->Click();
            return ui::Result::Cancel;
        });
        l.B_AlteraClick();
        // If the order window never opened, the expectations inside `dentro` would be skipped
        // without a trace; this turns that into a failure.
        EXPECT_TRUE(abriu);
    }

    /// The criterion editor the next criterion command opens types these and saves; a refused
    /// save leaves the editor, which then drops the row.
    void digitaCriterio(const QString &inicio,
                        const QString &fim,
                        const QString &lote,
                        double quantidade,
                        bool *recusado = nullptr)
    {
        // Only registers the handler; the typing happens later, when the command opens the editor.
        // The captures are copies for that reason, since the arguments may be gone by then.
        // `recusado` is copied as a pointer, so the caller's flag must outlive the command.
        m_dialogs
            .onModal(QStringLiteral("F_DigitacaoPedidoDetalheProdutoCriterioExpedicao"),
                     [=, this](QWidget *w) {
                         auto &e = *static_cast<TF_DigitacaoPedidoDetalheProdutoCriterioExpedicao *>(
                             w);
                         // A null string leaves the date as the editor filled it, while an empty
                         // but non-null string would be typed and blank it. The batch and the
                         // quantity below are typed in either case.
                         if (!inicio.isNull())
                             e.AdrockDBDateTimeEdit1->setText(inicio);
                         if (!fim.isNull())
                             e.AdrockDBDateTimeEdit2->setText(fim);
                         e.DBEdit1->setText(lote);
                         e.DBEdit4->setText(QString::number(quantidade));
                         try {
                             // A refused save throws out of the click. It is caught here, inside
                             // the modal handler, so that the editor can still be closed the way a
                             // user would close it.
                             e.B_GravaClick();
                         } catch (const erp::Error &) {
                             if (recusado)
                                 *recusado = true;
                             // Must come before the Cancel: closing the editor with an unsaved row
                             // raises a question, and only a No drops the row. The answer stays in
                             // force for the rest of the test.
                             respondeNao();
                             return ui::Result::Cancel;
                         }
                         return ui::Result::Ok;
                     });
    }

    // Writes a criterion straight to the table, past the editor and its checks, with fixed dates
    // and no batch, and returns its key. An `automatico` of 1 marks it as one the system added.
    qint64 criterio(qint64 item,
                    double quantidade,
                    const QString &tipo = QStringLiteral("P"),
                    int automatico = 0)
    {
        return sql(QStringLiteral(
                       "INSERT INTO nuvra_ven.criterio_expedicao (sequencial_item_pedido, "
                       "quantidade, criterio, automatico, data_inicial, data_final) VALUES ($1, "
                       "$2, $3, $4, "
                       "'2031-03-01', '2031-03-10') RETURNING id_criterio_expedicao"),
                   {item, quantidade, tipo, automatico})
            .toInt();
    }

    // The stored quantities in key order, which is the order of insertion. A changed criterion
    // keeps its place, so comparing with a list also shows which one was changed.
    QList<double> criterios(qint64 item)
    {
        QList<double> q;
        db::Query c(&DataBase());
        c.setSqlText(QStringLiteral("SELECT quantidade FROM nuvra_ven.criterio_expedicao WHERE "
                                    "sequencial_item_pedido = :I ORDER BY id_criterio_expedicao"));
        c.setParam(QStringLiteral("I"), Value(item));
        c.open();
        for (c.first(); !c.eof(); c.next())
            q << c.field(0).asFloat();
        return q;
    }

    // Every message raised so far in the test. Searching all of them is needed because the close
    // question can follow a refusal, so the refusal need not be the last. `contains` on this list
    // wants a whole message; tests that know only a fragment join the list first.
    QStringList textos() const
    {
        QStringList t;
        for (const ui::Message &m : m_dialogs.messages())
            t << m.text;
        return t;
    }

    /// From here on every question is answered No: leaving an editor drops its refused row.
    void respondeNao()
    {
        // A message without a No button gets Ok, so plain notices are still acknowledged.
        m_dialogs.setMessageHandler([](const ui::Message &m) {
            return m.buttons.contains(ui::Result::No) ? ui::Result::No : ui::Result::Ok;
        });
    }

    // Key of the order pedidoComItem made last; naJanelaDoItem opens it and itemExportacao finds
    // the order's category through it.
    qint64 pedidoAberto = 0;
};

// The criteria of a unit item may add up to the item's units (a composed product's components);
// a refusal names both figures and stores nothing.
struct LimiteCriterio
{
    // Becomes the suffix of the generated test's name, so it must be unique within the suite and
    // hold only letters, digits or underscores.
    const char *nome;
    double quantidadeItem;
    // Multiplies the item's quantity into the limit: 5 of a product composed of 2 allow criteria
    // up to 10.
    double composicao; ///< 0: not composed
    bool altera;       ///< change the first stored criterion instead of adding
    double quantidade;
    bool aceita;
    // A part of the expected refusal; when empty, no message is looked for.
    const char *mensagem;
};

class LimiteCriterioTest : public AbasItemTest, public ::testing::WithParamInterface<LimiteCriterio>
{};

TEST_P(LimiteCriterioTest, CriteriaAddUpToTheItemsUnits)
{
    const LimiteCriterio &c = GetParam();
    // Only composed cases get a composition row. It is written before the window opens, so the
    // window sees it from the start.
    if (c.composicao > 0)
        sql(QStringLiteral("INSERT INTO nuvra_ven.composicao (sequencial_produto, quantidade) "
                           "VALUES ($1, $2)"),
            {produtoPeca, c.composicao});
    const qint64 it = pedidoComItem(c.quantidadeItem);
    QList<double> antes;
    // A plain item starts with 6 + 3 = 9 of its 10 units taken. Adding 2 makes 11 and is refused;
    // raising the 6 to 7 makes 10 and passes; raising it to 8 makes 11 and is refused. That the 7
    // passes shows the old 6 is left out of the sum, which would otherwise be 16. Composed items
    // start with no criteria.
    if (c.composicao == 0) {
        criterio(it, 6);
        criterio(it, 3);
        antes = {6, 3};
    }
    bool recusado = false;
    naJanelaDoItem(it, [&](TF_DigitacaoPedidoDetalheProduto &d) {
        digitaCriterio(QStringLiteral("01/03/2031"),
                       QStringLiteral("05/03/2031"),
                       {},
                       c.quantidade,
                       &recusado);
        // With a date choice checked the editor works on dates; with neither it would ask for a
        // batch. The choice must therefore be made before the command opens the editor.
        d.RBDataProducao->setChecked(true);
        // The change applies to the row the criteria list stands on, which is the first one after
        // loading. The expectation below replaces index 0 for that reason.
        if (c.altera)
            d.b_alteraClick();
        else
            d.b_adicionaClick();
    });
    // On a mismatch the messages raised are printed, which shows what refused or let through the
    // save.
    EXPECT_EQ(recusado, !c.aceita) << textos().join(QLatin1Char('|')).toStdString();
    QList<double> esperado = antes;
    if (c.aceita) {
        if (c.altera)
            esperado[0] = c.quantidade;
        else
            esperado << c.quantidade;
    }
    // Compared after the windows have closed. For a refused case this is the list from before, so
    // a row left half added or half changed fails here.
    EXPECT_EQ(criterios(it), esperado);
    if (*c.mensagem) {
        EXPECT_TRUE(textos().join(QLatin1Char('|')).contains(QString::fromUtf8(c.mensagem)))
            << textos().join(QLatin1Char('|')).toStdString();
    }
}

// Three cases against a plain item of 10 and two against 5 composed of 2. The composed pair tries
// both sides of the limit, 10 accepted and 11 refused. The message's first figure is the total the
// criteria would reach, not the quantity typed.
INSTANTIATE_TEST_SUITE_P(
    Casos,
    LimiteCriterioTest,
    ::testing::Values(
        LimiteCriterio{
            "AcimaDoItem",
            10,
            0,
            false,
            2,
            false,
            "Quantidade do critério(11) deve ser menor ou igual a quantidade do Pedido(10)!!"},
        LimiteCriterio{"AlteradoAteOItem", 10, 0, true, 7, true, ""},
        LimiteCriterio{"AlteradoAcimaDoItem", 10, 0, true, 8, false, "Quantidade do critério(11)"},
        LimiteCriterio{"ComposicaoAteOLimite", 5, 2, false, 10, true, ""},
        LimiteCriterio{
            "ComposicaoAcima",
            5,
            2,
            false,
            11,
            false,
            "Quantidade do critério(11) deve ser menor ou igual a quantidade do Pedido(10)"}),
    [](const auto &info) { return std::string(info.param.nome); });

// The editor's dates: equal dates pass, an end before the start or an empty date is refused with
// the focus on the date concerned; a batch criterion requires its batch.
struct DatasCriterio
{
    const char *nome;
    bool lote; ///< a batch criterion (neither date choice)
    const char *inicio;
    const char *fim;
    // Blanks alone count as no batch: the case with three spaces is refused.
    const char *numeroLote;
    const char *mensagem; ///< empty: accepted
    // Read only for refused date cases; a refused batch case expects the focus on the batch field
    // whatever this says.
    bool focoNoInicio;
};

class DatasCriterioTest : public AbasItemTest, public ::testing::WithParamInterface<DatasCriterio>
{};

TEST_P(DatasCriterioTest, TheEditorChecksItsFields)
{
    const DatasCriterio &c = GetParam();
    const qint64 it = pedidoComItem(10);
    bool recusado = false;
    // The focus is kept as an object name, not as a pointer, because it is compared after the
    // windows have closed and the controls may no longer exist.
    QString foco;
    QString inicioEdit, fimEdit, loteEdit;
    naJanelaDoItem(it, [&](TF_DigitacaoPedidoDetalheProduto &d) {
        // Clearing both date choices is what makes the next criterion a batch one. Date cases keep
        // the choice the window starts with.
        if (c.lote) {
            d.RBDataProducao->setChecked(false);
            d.RbDataValidade->setChecked(false);
        }
        m_dialogs.onModal(
            QStringLiteral("F_DigitacaoPedidoDetalheProdutoCriterioExpedicao"), [&](QWidget *w) {
                auto &e = *static_cast<TF_DigitacaoPedidoDetalheProdutoCriterioExpedicao *>(w);
                // isVisibleTo asks whether the panel would show once the editor is shown, so the
                // check holds even if the editor itself is not on the screen.
                EXPECT_EQ(e.pnlData->isVisibleTo(&e), !c.lote);
                EXPECT_EQ(e.pnlNumeroLote->isVisibleTo(&e), c.lote);
                // All four fields are typed in each case. The accepted batch case has both dates
                // empty, which shows that the date checks do not apply to a batch criterion.
                e.AdrockDBDateTimeEdit1->setText(QString::fromUtf8(c.inicio));
                e.AdrockDBDateTimeEdit2->setText(QString::fromUtf8(c.fim));
                e.DBEdit1->setText(QString::fromUtf8(c.numeroLote));
                e.DBEdit4->setText(QStringLiteral("4"));
                // The names are taken before the save, because the save may throw and the
                // expectations outside still need them.
                inicioEdit = e.AdrockDBDateTimeEdit1->objectName();
                fimEdit = e.AdrockDBDateTimeEdit2->objectName();
                loteEdit = e.DBEdit1->objectName();
                try {
                    e.B_GravaClick();
                } catch (const erp::Error &) {
                    recusado = true;
                    // Read at once, before the message handler is changed and the editor closes,
                    // while the focus is still where the refusal put it. With no active control
                    // the name is empty and the comparison below fails.
                    foco = e.activeControl() ? e.activeControl()->objectName() : QString();
                    respondeNao();
                    return ui::Result::Cancel;
                }
                return ui::Result::Ok;
            });
        d.b_adicionaClick();
        if (c.lote && !recusado) {
            // A stored batch criterion leaves both choices unchecked and locked, and the grid
            // shows the quantity alone.
            EXPECT_FALSE(d.RBDataProducao->isChecked());
            EXPECT_FALSE(d.RbDataValidade->isChecked());
            EXPECT_FALSE(d.RBDataProducao->isEnabled());
            EXPECT_FALSE(d.DBGrid1->columnByField(QStringLiteral("DATA_INICIAL"))->isVisible());
            EXPECT_TRUE(d.DBGrid1->columnByField(QStringLiteral("QUANTIDADE"))->isVisible());
        }
    });
    const bool aceita = !*c.mensagem;
    EXPECT_EQ(recusado, !aceita) << textos().join(QLatin1Char('|')).toStdString();
    // A refusal must leave no row behind, not even the one the editor had begun.
    EXPECT_EQ(criterios(it).size(), aceita ? 1 : 0);
    if (!aceita) {
        // The list must hold the message as a whole, unlike the fragment search in the limit test.
        EXPECT_TRUE(textos().contains(QString::fromUtf8(c.mensagem)))
            << textos().join(QLatin1Char('|')).toStdString();
        EXPECT_EQ(foco, c.lote ? loteEdit : c.focoNoInicio ? inicioEdit : fimEdit);
    } else {
        // Joins the type and the batch into one text. In SQL a null operand makes the whole
        // concatenation null, so a missing batch is turned into "-". A date criterion then reads
        // "P-", which also requires that the empty batch text typed above was stored as null, and
        // batch L-77 reads "LL-77".
        const QString tipo
            = sql(QStringLiteral("SELECT criterio || coalesce(numero_lote, '-') FROM "
                                 "nuvra_ven.criterio_expedicao WHERE sequencial_item_pedido = $1"),
                  {it})
                  .toString();
        EXPECT_EQ(tipo,
                  c.lote ? QStringLiteral("L") + QString::fromUtf8(c.numeroLote)
                         : QStringLiteral("P-"));
    }
}

// Each refused case breaks a single rule, so the message and the focus can be tied to it. The
// reversed dates put the focus on the start, as a missing start does; only a missing end puts it
// on the end.
INSTANTIATE_TEST_SUITE_P(
    Casos,
    DatasCriterioTest,
    ::testing::Values(
        DatasCriterio{"DatasIguais", false, "05/03/2031", "05/03/2031", "", "", false},
        DatasCriterio{"FimAntesDoInicio",
                      false,
                      "06/03/2031",
                      "05/03/2031",
                      "",
                      "Data Inicial Deve Ser Menor Que a Data Final",
                      true},
        DatasCriterio{
            "SemInicio", false, "", "05/03/2031", "", "Data Inicial Deve Ser Preenchida.", true},
        DatasCriterio{"SemFim", false, "05/03/2031", "", "", "Data Final Deve Ser Preenchida.", false},
        DatasCriterio{"LoteVazio", true, "", "", "   ", "Número do Lote dev ser Preenchido.", false},
        DatasCriterio{"Lote", true, "", "", "L-77", "", false}),
    [](const auto &info) { return std::string(info.param.nome); });

// Saving from the editor's close question checks the same fields and stores what was typed.
TEST_F(AbasItemTest, TheCloseQuestionSavesThroughTheSameChecks)
{
    const qint64 it = pedidoComItem(10);
    // Yes wherever it is offered: this is the answer that turns closing the editor into a save.
    m_dialogs.setMessageHandler([](const ui::Message &m) {
        return m.buttons.contains(ui::Result::Yes) ? ui::Result::Yes : ui::Result::Ok;
    });
    naJanelaDoItem(it, [&](TF_DigitacaoPedidoDetalheProduto &d) {
        // The start is 05/03/2031 in both passes. The first end, 01/03, lies before it and is
        // refused; the second, 09/03, is accepted and shows that the refusal did not block a new
        // attempt.
        for (const char *fim : {"01/03/2031", "09/03/2031"}) {
            // Registered anew on each pass. It holds `fim` by reference, which is sound because
            // the dialog runs inside the b_adicionaClick call of the same pass.
            m_dialogs.onModal(
                QStringLiteral("F_DigitacaoPedidoDetalheProdutoCriterioExpedicao"), [&](QWidget *w) {
                    auto &e = *static_cast<TF_DigitacaoPedidoDetalheProdutoCriterioExpedicao *>(w);
                    e.AdrockDBDateTimeEdit1->setText(QStringLiteral("05/03/2031"));
                    e.AdrockDBDateTimeEdit2->setText(QString::fromUtf8(fim));
                    e.DBEdit4->setText(QStringLiteral("4"));
                    return ui::Result::Cancel; // closed without "Grava": the question saves
                });
            // The refusal may leave the command as an Abort. It is swallowed so that the second
            // pass still runs; the proof lies in the message and the stored row checked
            // afterwards.
            try {
                d.b_adicionaClick();
            } catch (const erp::Abort &) {
            }
        }
    });
    EXPECT_TRUE(textos().contains(QStringLiteral("Data Inicial Deve Ser Menor Que a Data Final")));
    // Both passes type 4, so a row kept from the refused pass would show up as a second 4.
    EXPECT_EQ(criterios(it), QList<double>{4});
}

// Criteria the system added itself are neither changed nor deleted; a campaign item takes none by
// hand.
TEST_F(AbasItemTest, AutomaticCriteriaAndCampaignItemsRefuseTheCommands)
{
    const qint64 it = pedidoComItem(10);
    // The only criterion is an automatic one, so the window's list stands on it when the change
    // and delete commands are called.
    criterio(it, 4, QStringLiteral("P"), 1);
    naJanelaDoItem(it, [&](TF_DigitacaoPedidoDetalheProduto &d) {
        EXPECT_THROW(d.b_alteraClick(), erp::Abort);
        EXPECT_THROW(d.B_ExcluiClick(), erp::Abort);
        // The campaign is set after the first two commands, so each refusal is met for its own
        // reason. It is written only to the row being edited, and the cancel below discards it.
        d.MainTable->edit();
        d.MainTable->fieldByName(QStringLiteral("ID_CAMPANHA_FIFO")).setValue(Value(5));
        EXPECT_THROW(d.b_adicionaClick(), erp::Abort);
        d.MainTable->cancel();
    });
    EXPECT_EQ(criterios(it), QList<double>{4});
    // The commands must stop before the criterion editor opens, so its name may not appear among
    // the dialogs that ran.
    EXPECT_EQ(m_dialogs.modalRuns().count(
                  QStringLiteral("F_DigitacaoPedidoDetalheProdutoCriterioExpedicao")),
              0);
    const QStringList t = textos();
    EXPECT_TRUE(t.contains(QStringLiteral(
        "Critério de Expedição incluido automaticamente, não será possível Alterar !")));
    EXPECT_TRUE(t.contains(QStringLiteral(
        "Critério de Expedição incluido automaticamente, não será possível Excluir !")));
    EXPECT_TRUE(t.contains(QStringLiteral(
        "Para a campanha FIFO o critério de Expedição será incluido automaticamente!")));
}

// The counters: the item's quantity and what is left, each rounded to units before subtracting.
TEST_F(AbasItemTest, TheCountersRoundTheItemAndTheReservations)
{
    // 12.6 rounds to 13. The pallet's 5 and the three boxes make 8, so 5 are still missing; after
    // one box is deleted 7 are reserved and 6 are missing.
    const qint64 it = pedidoComItem(12.6);
    sql(QStringLiteral(
            "INSERT INTO nuvra_ven.item_reserva_pallet (sequencial_item_pedido, id_pallet, "
            "quantidade_reservada) VALUES ($1, 900001, 5)"),
        {it});
    // A box reservation carries no quantity: each row counts as one unit in the counters.
    for (int lote : {900011, 900012, 900013})
        sql(QStringLiteral("INSERT INTO nuvra_ven.item_reserva_caixa (sequencial_item_pedido, "
                           "id_lote_entrada) VALUES ($1, $2)"),
            {it, lote});
    naJanelaDoItem(it, [&](TF_DigitacaoPedidoDetalheProduto &d) {
        // The counter pads a single digit with a zero, hence "05" and "06"; with nothing missing
        // it reads "0", as the pallet test expects.
        EXPECT_EQ(d.lblFaltamValor->text(), QStringLiteral("05"));
        EXPECT_EQ(d.lblTotalDoITemValor->text(), QStringLiteral("13"));
        // Deleting a box reservation is immediate and refreshes the counters.
        m_dialogs.setMessageHandler([](const ui::Message &) { return ui::Result::Yes; });
        // The handler set just above answers Yes, so a confirmation question does not stop the
        // deletion.
        d.btnExcluiReservaCaixaClick();
        EXPECT_EQ(d.lblFaltamValor->text(), QStringLiteral("06"));
    });
    EXPECT_EQ(sql(QStringLiteral("SELECT count(*) FROM nuvra_ven.item_reserva_caixa WHERE "
                                 "sequencial_item_pedido = $1"),
                  {it})
                  .toInt(),
              2);
}

// Free stock: a chamber that sells with two pallets of boxes counted by their quantity, and
// one box elsewhere that is not free (already reserved).
class ReservaEstoqueTest : public AbasItemTest
{
protected:
    void SetUp() override
    {
        // The base set-up comes first: it supplies the product and the company that the rows below
        // refer to.
        AbasItemTest::SetUp();
        sql(QStringLiteral(
                "UPDATE nuvra_ven.produto SET forma_movimentacao = 'L', principal = 1 WHERE "
                "sequencial_produto = $1"),
            {produtoPeca});
        // Warehouse, chamber and address are created in this order because the address refers to
        // the other two. All three use the key id(1), which lets the clean-up of the committed
        // variant delete them in one loop.
        sql(QStringLiteral(
                "INSERT INTO nuvra_mat.almoxarifado (codigo_almoxarifado, codigo_empresa) "
                "VALUES ($1, $2)"),
            {id(1), c->empresa});
        sql(QStringLiteral("INSERT INTO nuvra_mat.camara (id_camara, descricao) VALUES ($1, 'C1')"),
            {id(1)});
        sql(QStringLiteral("INSERT INTO nuvra_mat.endereco_almoxarifado (id_endereco_almoxarifado, "
                           "descricao, id_camara, codigo_almoxarifado) VALUES ($1, 'E1', $1, $1)"),
            {id(1)});
        for (int p : {1, 2, 3})
            sql(QStringLiteral("INSERT INTO nuvra_pcp.pallet (id_pallet, id_endereco_almoxarifado, "
                               "situacao) VALUES ($1, $2, 'C')"),
                {id(p), id(1)});
        // Pallet 1: 40 in two boxes; 2: 30 in one, produced later; 3: reserved.
        lote(id(101), QStringLiteral("A120"), id(1), 20, QStringLiteral("2025-01-01"));
        // The box numbers serve the search test: A120, A121 and C129 contain "12" and B300 does
        // not. C129 lies on the reserved pallet, so a search for "12" among the free boxes finds
        // two.
        lote(id(102), QStringLiteral("A121"), id(1), 20, QStringLiteral("2025-01-02"));
        lote(id(103), QStringLiteral("B300"), id(2), 30, QStringLiteral("2025-01-05"));
        lote(id(104), QStringLiteral("C129"), id(3), 30, QStringLiteral("2025-01-01"));
        // Reserved for item -1, which is none of the tests' own items, so pallet 3 and box 104 on
        // it are taken from the start. That leaves two free pallets and three free boxes.
        sql(QStringLiteral(
                "INSERT INTO nuvra_ven.item_reserva_pallet (sequencial_item_pedido, id_pallet, "
                "quantidade_reservada) VALUES (-1, $1, 30)"),
            {id(3)});
    }

    /// The stock's keys: pallets 1-3, boxes 101-104, above a base of the fixture's own.
    qint64 id(int n) const { return base + n; }

    // Stores one box of the piece product on a pallet. The parameter `id` hides the member
    // function of that name, so callers pass a finished key such as id(101). The day comes as text
    // and is cast in the statement.
    void lote(qint64 id, const QString &caixa, qint64 pallet, double quantidade, const QString &dia)
    {
        sql(QStringLiteral(
                "INSERT INTO nuvra_pcp.lote_entrada (id_lote_entrada, numero_caixa, "
                "sequencial_produto, id_pallet, quantidade, data_producao) VALUES ($1, $2, $3, "
                "$4, $5, CAST($6 AS timestamp))"),
            {id, caixa, produtoPeca, pallet, quantidade, dia});
    }

    // The keys an item has reserved. Column and table are put into the statement as text because
    // names cannot be bound as parameters; the item's key is bound. The result is sorted by key,
    // so expected lists must be written in key order.
    QList<qint64> reservados(qint64 item, const char *coluna, const char *tabela)
    {
        QList<qint64> r;
        db::Query q(&DataBase());
        q.setSqlText(QStringLiteral(
                         "SELECT %1 FROM nuvra_ven.%2 WHERE sequencial_item_pedido = :I ORDER BY 1")
                         .arg(QString::fromUtf8(coluna), QString::fromUtf8(tabela)));
        q.setParam(QStringLiteral("I"), Value(item));
        q.open();
        for (q.first(); !q.eof(); q.next())
            r << q.field(0).asInteger();
        return r;
    }

    /// A pallet, then a box, that another user reserves (`toma`: the table, its key column and the
    /// key) after the dialog listed the free stock and the user marked all of it: it stays his,
    /// reserved once; the dialog names it and reserves the rest of the selection, a pallet with
    /// the quantity the item still needs (the taken pallet's counts for nothing).
    void reservaTomadaPorOutro(
        const std::function<void(const QString &tabela, const QString &coluna, qint64 id)> &toma)
    {
        struct Caso
        {
            // Labels the trace of a failure and also decides, by comparison with "pallet", which
            // dialog and which command the case uses.
            const char *nome;
            const char *tabela;
            const char *coluna;
            qint64 tomado;
            QString mensagem;
            QList<qint64> reservados;
            const char *quantidades; ///< reserved per row, in key order
        };
        // The item needs 50. Pallet 1 with 40 is taken, so pallet 2 must be reserved with its full
        // 30; had the lost 40 been counted, only 10 would be stored. Of the boxes, 101 is taken
        // and 102 and 103 remain, as 104 was not free. The message names a pallet by its key but a
        // box by its number, A120 for key 101.
        const Caso casos[] = {
            {"pallet",
             "item_reserva_pallet",
             "id_pallet",
             id(1),
             QStringLiteral("Pallet(s) reservado(s) por outro usuário e não incluído(s) na "
                            "reserva: %1")
                 .arg(id(1)),
             {id(2)},
             "30"},
            {"box",
             "item_reserva_caixa",
             "id_lote_entrada",
             id(101),
             QStringLiteral("Caixa(s) reservada(s) por outro usuário e não incluída(s) na "
                            "reserva: A120"),
             {id(102), id(103)},
             nullptr},
        };
        for (const Caso &caso : casos) {
            SCOPED_TRACE(caso.nome);
            const bool pallet = QLatin1String(caso.nome) == QLatin1String("pallet");
            const QString tabela = QString::fromUtf8(caso.tabela);
            const QString coluna = QString::fromUtf8(caso.coluna);
            // the stock as the fixture left it: the reservations of the case before go
            c->comoAdministrador();
            // Relies on the administrator being set again just before, since antesDaJanela may
            // have switched the session to the scenario's user in the previous pass.
            limpaReservas();
            const qint64 it = pedidoComItem(50);
            // Placed after the order is created and before the window opens, so that an override
            // can change the session for the window alone.
            antesDaJanela();
            m_dialogs.setMessageHandler([](const ui::Message &) { return ui::Result::Yes; });
            naJanelaDoItem(it, [&](TF_DigitacaoPedidoDetalheProduto &d) {
                m_dialogs.onModal(
                    pallet ? QStringLiteral("F_DigitacaoPedidoDetalheReservaPallet")
                           : QStringLiteral("F_DigitacaoPedidoDetalheReservaCaixa"),
                    [&](QWidget *w) {
                        // Both dialogs share a base class, through which the marking is done. The
                        // save is called through the concrete class, chosen by the case.
                        auto &r = *static_cast<TF_DigitacaoPedidoDetalheReserva *>(w);
                        // The order of the next steps makes the race: the rows are listed and
                        // marked while still free, then `toma` reserves one of them, and only then
                        // does the dialog save a selection that includes it.
                        r.b_SelecionarTodosClick();
                        toma(tabela, coluna, caso.tomado);
                        if (pallet)
                            static_cast<TF_DigitacaoPedidoDetalheReservaPallet &>(r).B_GravaClick();
                        else
                            static_cast<TF_DigitacaoPedidoDetalheReservaCaixa &>(r).B_GravaClick();
                        return ui::Result::Ok;
                    });
                if (pallet)
                    d.btnReservaPalletClick();
                else
                    d.btnReservaCaixaClick();
            });
            // An assertion that stops the function, because last() on an empty list is invalid.
            // The notice about the taken key must be the last message raised.
            ASSERT_FALSE(m_dialogs.messages().isEmpty());
            EXPECT_EQ(m_dialogs.messages().last().text, caso.mensagem);
            EXPECT_EQ(reservados(it, caso.coluna, caso.tabela), caso.reservados);
            // Box reservations have no quantity, so the box case leaves this null and skips the
            // comparison.
            if (caso.quantidades) {
                EXPECT_EQ(sql(QStringLiteral("SELECT string_agg(quantidade_reservada::int || '', "
                                             "',' ORDER BY %1) FROM nuvra_ven.%2 WHERE "
                                             "sequencial_item_pedido = $1")
                                  .arg(coluna, tabela),
                              {it})
                              .toString(),
                          QString::fromUtf8(caso.quantidades));
            }
            // Exactly one row: 0 would mean the other user's reservation was lost, and 2 that the
            // dialog reserved the same key again.
            EXPECT_EQ(sql(QStringLiteral("SELECT count(*) FROM nuvra_ven.%1 WHERE %2 = $1")
                              .arg(tabela, coluna),
                          {caso.tomado})
                          .toInt(),
                      1);
        }
    }

    /// Removes every reservation of the fixture's pallets 1-2 and of its boxes.
    void limpaReservas()
    {
        // Pallet 3 is left out because its reservation belongs to the fixture's stock and must
        // survive from one case to the next. The committed variant deletes it separately in its
        // TearDown.
        sql(QStringLiteral("DELETE FROM nuvra_ven.item_reserva_pallet WHERE id_pallet IN ($1, $2)"),
            {id(1), id(2)});
        sql(QStringLiteral("DELETE FROM nuvra_ven.item_reserva_caixa WHERE id_lote_entrada "
                           "BETWEEN $1 AND $2"),
            {id(101), id(104)});
    }

    /// Before the window opens on a case's order.
    virtual void antesDaJanela() {}

    // Added to every stock key by id(). Tests on this fixture spell out the results, such as
    // 880001, so changing the base means changing those too.
    qint64 base = 880000;
};

// Pallets are reserved in order until the item is covered: 40, then the 10 still missing.
TEST_F(ReservaEstoqueTest, PalletsAreReservedUpToTheItemsQuantity)
{
    // The free pallets hold 40 and 30, which is 70 for an item of 50. The second is therefore
    // reserved only in part.
    const qint64 it = pedidoComItem(50);
    m_dialogs.setMessageHandler([](const ui::Message &) { return ui::Result::Yes; });
    naJanelaDoItem(it, [&](TF_DigitacaoPedidoDetalheProduto &d) {
        m_dialogs.onModal(QStringLiteral("F_DigitacaoPedidoDetalheReservaPallet"), [&](QWidget *w) {
            auto &r = *static_cast<TF_DigitacaoPedidoDetalheReservaPallet *>(w);
            EXPECT_EQ(r.Q_Selecao->recordCount(), 2); // the reserved pallet is not free
            r.b_SelecionarTodosClick();
            r.B_GravaClick();
            return ui::Result::Ok;
        });
        d.btnReservaPalletClick();
        EXPECT_EQ(d.lblFaltamValor->text(), QStringLiteral("0"));
        // Fully reserved: reserving again inserts nothing.
        m_dialogs.onModal(QStringLiteral("F_DigitacaoPedidoDetalheReservaPallet"), [&](QWidget *w) {
            auto &r = *static_cast<TF_DigitacaoPedidoDetalheReservaPallet *>(w);
            // The list is empty although pallet 2 has only 10 of its 30 reserved: a partly
            // reserved pallet is no longer offered. Saving with nothing to select must pass
            // quietly.
            EXPECT_EQ(r.Q_Selecao->recordCount(), 0);
            r.B_GravaClick();
            return ui::Result::Ok;
        });
        d.btnReservaPalletClick();
    });
    // Sorted by the reservation's own key, so the text also shows the order in which the pallets
    // were reserved, not just the quantities.
    EXPECT_EQ(sql(QStringLiteral(
                      "SELECT string_agg(id_pallet || ':' || quantidade_reservada::int, ',' "
                      "ORDER BY id_item_reserva_pallet) FROM nuvra_ven.item_reserva_pallet "
                      "WHERE sequencial_item_pedido = $1"),
                  {it})
                  .toString(),
              QStringLiteral("880001:40,880002:10"));
}

// A pallet or box another user reserved after the list was read stays his (a pallet or box is
// reserved once): the dialog names it and reserves the rest of the selection.
TEST_F(ReservaEstoqueTest, WhatAnotherUserTookMeanwhileIsNamedAndTheRestReserved)
{
    // Plays the other user on the test's own session with item -2, so both sides of the race share
    // one connection here.
    reservaTomadaPorOutro([this](const QString &tabela, const QString &coluna, qint64 id) {
        sql(QStringLiteral("INSERT INTO nuvra_ven.%1 (sequencial_item_pedido, %2) VALUES (-2, $1)")
                .arg(tabela, coluna),
            {id});
    });
}

// The same race between two sessions on committed stock: the other user's session reserves the
// pallet or box, and commits, between the dialog's list and its confirmation. The stock has keys
// of its own, so the tests running beside this one never see it; it goes after the test.
class CorridaReservaTest : public ReservaEstoqueTest
{
protected:
    // Set in the constructor because the inherited SetUp already builds its keys from the base.
    CorridaReservaTest() { base = 870000; }

    void SetUp() override
    {
        ReservaEstoqueTest::SetUp();
        // The stock is inserted first and then committed; until the commit the second connection
        // could not see the pallets and boxes it is to reserve.
        DataBase().commit();
        // Set only after the commit. If the set-up fails earlier, nothing has been published and
        // TearDown skips its deletions.
        publicado = true;
    }

    void TearDown() override
    {
        if (publicado) {
            // A transaction left open, perhaps by a failed statement, has to be ended first:
            // PostgreSQL refuses further statements in a failed transaction, and the deletions
            // below would not run.
            if (DataBase().inTransaction())
                DataBase().rollback();
            c->comoAdministrador();
            // Deletes by stock key, which also removes the rows reserved for item -2. The
            // deletions by the client's items further down would not find those.
            limpaReservas();
            sql(QStringLiteral("DELETE FROM nuvra_ven.item_reserva_pallet WHERE id_pallet = $1"),
                {id(3)});
            // The items are found through the default client's orders, so this subquery works only
            // while those orders exist. Reservations go first, then the items, and the orders only
            // after the loop.
            const QString itens = QStringLiteral(
                "(SELECT sequencial_item_pedido FROM nuvra_ven.item_pedido i JOIN nuvra_ven.pedido "
                "p USING (sequencial_pedido) WHERE p.codigo_cliente = $1)");
            for (const char *tabela : {"nuvra_ven.item_reserva_pallet",
                                       "nuvra_ven.item_reserva_caixa",
                                       "nuvra_ven.item_pedido"})
                sql(QStringLiteral("DELETE FROM %1 WHERE sequencial_item_pedido IN %2")
                        .arg(QString::fromUtf8(tabela), itens),
                    {c->clientePadrao});
            sql(QStringLiteral("DELETE FROM nuvra_ven.pedido WHERE codigo_cliente = $1"),
                {c->clientePadrao});
            // Boxes go before the pallets they lie on, and pallets before the address they stand
            // at, so no deletion removes a row that others still refer to.
            sql(QStringLiteral("DELETE FROM nuvra_pcp.lote_entrada WHERE id_lote_entrada BETWEEN "
                               "$1 AND $2"),
                {id(101), id(104)});
            sql(QStringLiteral("DELETE FROM nuvra_pcp.pallet WHERE id_pallet BETWEEN $1 AND $2"),
                {id(1), id(3)});
            // Each entry holds a table and its key column, to which "= $1" is added. The address
            // comes first because it refers to the chamber and the warehouse.
            for (const char *tabela : {"nuvra_mat.endereco_almoxarifado WHERE "
                                       "id_endereco_almoxarifado",
                                       "nuvra_mat.camara WHERE id_camara",
                                       "nuvra_mat.almoxarifado WHERE codigo_almoxarifado"})
                sql(QStringLiteral("DELETE FROM %1 = $1").arg(QString::fromUtf8(tabela)), {id(1)});
        }
        ReservaEstoqueTest::TearDown();
    }

    /// The window runs as the scenario's user outside any transaction, as the module runs.
    void antesDaJanela() override
    {
        // The user name is an identifier here and cannot be bound as a parameter, so it is put
        // into the statement in double quotes.
        sql(QStringLiteral("SET SESSION AUTHORIZATION \"%1\"").arg(c->usuario));
        // The false makes the setting last for the session. With true it would end with the
        // statement's own transaction and be gone before the window runs.
        sql(QStringLiteral("SELECT set_config('nuvra.empresa', $1, false)"),
            {QString::number(c->empresa)});
    }

    // A second connection of the test's own, separate from the one the window uses, on which the
    // competing reservation is made.
    Connection outra{connect()};
    bool publicado = false;
};

TEST_F(CorridaReservaTest, WhatAnotherSessionTookMeanwhileIsNamedAndTheRestReserved)
{
    // Same scenario as the single-session test, but the insert goes through `outra`, so the
    // dialog's save meets a row that its own session did not write.
    reservaTomadaPorOutro([this](const QString &tabela, const QString &coluna, qint64 id) {
        execOn(outra.get(),
               QStringLiteral("INSERT INTO nuvra_ven.%1 (sequencial_item_pedido, %2) VALUES (-2, "
                              "$1)")
                   .arg(tabela, coluna),
               {Value(id)});
    });
}

// A search narrows the boxes by number, typed text staying a value; marking all marks only what
// the search shows, and every marked box is reserved.
TEST_F(ReservaEstoqueTest, ASearchNarrowsTheBoxesAndMarkingAllMarksOnlyThose)
{
    const qint64 it = pedidoComItem(50);
    m_dialogs.setMessageHandler([](const ui::Message &) { return ui::Result::Yes; });
    naJanelaDoItem(it, [&](TF_DigitacaoPedidoDetalheProduto &d) {
        m_dialogs.onModal(QStringLiteral("F_DigitacaoPedidoDetalheReservaCaixa"), [&](QWidget *w) {
            auto &r = *static_cast<TF_DigitacaoPedidoDetalheReservaCaixa *>(w);
            // Boxes 101, 102 and 103; box 104 is missing because its pallet is reserved.
            EXPECT_EQ(r.Q_Selecao->recordCount(), 3);
            // Pasted into the statement, the quote would end the text and the OR would match every
            // row. Taken as a value it is merely a number no box has, so the list must be empty.
            r.Word_Search->setText(QStringLiteral("x' OR '1'='1"));
            r.B_PesquisaClick();
            EXPECT_EQ(r.Q_Selecao->recordCount(), 0);
            // Matches inside the number: A120 and A121 remain and B300 drops out. The new search
            // replaces the previous one, or the list would stay empty.
            r.Word_Search->setText(QStringLiteral("12"));
            r.B_PesquisaClick();
            EXPECT_EQ(r.Q_Selecao->recordCount(), 2);
            r.b_SelecionarTodosClick();
            r.B_GravaClick();
            return ui::Result::Ok;
        });
        d.btnReservaCaixaClick();
        // Each of the two boxes counts as one unit although it holds 20, so 50 - 2 = 48 are
        // missing.
        EXPECT_EQ(d.lblFaltamValor->text(), QStringLiteral("48"));
    });
    EXPECT_EQ(reservados(it, "id_lote_entrada", "item_reserva_caixa"),
              (QList<qint64>{880101, 880102}));
}

// The billing unit must be a conversion unit of the product, the slaughter destination an
// active one; a refusal names it and clears what it refused.
struct CampoAba
{
    const char *nome;
    const char *campo;
    // Given as text for both fields, including the destination's numeric key.
    const char *valor;
    const char *mensagem;  ///< empty: accepted
    const char *descricao; ///< the description shown when accepted
};

class CampoAbaTest : public AbasItemTest, public ::testing::WithParamInterface<CampoAba>
{};

TEST_P(CampoAbaTest, TheExitChecksTheTypedKey)
{
    const CampoAba &c = GetParam();
    // Gives the product a material code equal to its own key, so the conversion unit inserted next
    // can be tied to it by the same number.
    sql(QStringLiteral("UPDATE nuvra_ven.produto SET codigo_material = sequencial_produto WHERE "
                       "sequencial_produto = $1"),
        {produtoPeca});
    sql(QStringLiteral("INSERT INTO nuvra_mat.conversao_unidade (codigo_material, "
                       "unidade_medida_conversao) VALUES ($1, 'CX')"),
        {produtoPeca});
    // One active and one inactive destination, so that a key that exists but is switched off can
    // be told from one that is accepted.
    sql(QStringLiteral("INSERT INTO nuvra_pec.destino_abate (id_destino_abate, descricao, ativo) "
                       "VALUES (770001, 'Europa', 1), (770002, 'Antigo', 0)"));
    const qint64 it = pedidoComItem(10);
    naJanelaDoItem(it, [&](TF_DigitacaoPedidoDetalheProduto &d) {
        d.MainTable->edit();
        const QString campo = QString::fromUtf8(c.campo);
        d.MainTable->fieldByName(campo).setValue(Value(QString::fromUtf8(c.valor)));
        // One flag selects both the exit handler to call and the label to look at; any field other
        // than the billing unit is treated as the slaughter destination.
        const bool unidade = campo == QLatin1String("UNIDADE_MEDIDA_FATURAMENTO");
        QLabel *descricao = unidade ? d.lblDescUnidadeFat : d.lblDescricaoDestinoAbate;
        if (*c.mensagem) {
            EXPECT_THROW(unidade ? d.DBEdit6Exit() : d.dbedtDestinoAbateExit(), erp::Abort);
            EXPECT_EQ(m_dialogs.lastMessage().text, QString::fromUtf8(c.mensagem));
            EXPECT_TRUE(descricao->text().isEmpty());
            // Only the destination is checked for having its field emptied; for the unit the test
            // looks at the label alone.
            if (!unidade) {
                EXPECT_TRUE(d.MainTable->fieldByName(campo).isNull());
            }
        } else {
            unidade ? d.DBEdit6Exit() : d.dbedtDestinoAbateExit();
            EXPECT_EQ(descricao->text(), QString::fromUtf8(c.descricao));
        }
        // Drops the typed value, so the item leaves the window as it was stored.
        d.MainTable->cancel();
    });
}

// The unit is typed as "cx" while the stored conversion is 'CX', so the check must not depend on
// case. FD has no conversion row, and destination 770002 is refused with the same message as key
// 1, for which the test creates no row.
INSTANTIATE_TEST_SUITE_P(
    Casos,
    CampoAbaTest,
    ::testing::Values(
        CampoAba{"UnidadeDeConversao", "UNIDADE_MEDIDA_FATURAMENTO", "cx", "", "Caixa"},
        CampoAba{"UnidadeSemConversao",
                 "UNIDADE_MEDIDA_FATURAMENTO",
                 "FD",
                 "Unidade de Medida não permitida! É preciso cadastrar esta unidade de medida nas "
                 "conversões de unidade do cadastro de produto.",
                 ""},
        CampoAba{"DestinoAtivo", "ID_DESTINO_ABATE", "770001", "", "Europa"},
        CampoAba{"DestinoInativo",
                 "ID_DESTINO_ABATE",
                 "770002",
                 "Destino Abate não cadastrado ou inativo!",
                 ""},
        CampoAba{"DestinoInexistente",
                 "ID_DESTINO_ABATE",
                 "1",
                 "Destino Abate não cadastrado ou inativo!",
                 ""}),
    [](const auto &info) { return std::string(info.param.nome); });

// The billing total is the billing quantity times the billing unit price.
TEST_F(AbasItemTest, TheBillingTotalFollowsQuantityAndPrice)
{
    const qint64 it = pedidoComItem(10);
    naJanelaDoItem(it, [&](TF_DigitacaoPedidoDetalheProduto &d) {
        d.MainTable->edit();
        // 3 times 2.5 gives 7.5 in the field, which the label shows with a decimal comma and two
        // places as "7,50".
        d.MainTable->fieldByName(QStringLiteral("QUANTIDADE_FATURAMENTO")).setValue(Value(3));
        d.MainTable->fieldByName(QStringLiteral("VALOR_UNITARIO_FATURAMENTO")).setValue(Value(2.5));
        d.CalculaValorFaturamento();
        EXPECT_DOUBLE_EQ(d.MainTable->fieldByName(QStringLiteral("VALOR_TOTAL_FATURAMENTO"))
                             .asFloat(),
                         7.5);
        EXPECT_EQ(d.lblValorTotalFaturamento->text(), QStringLiteral("7,50"));
        d.MainTable->cancel();
    });
}

// Indirect export: the tab and the link group show for an export category of a company that
// uses them, the item is shipped by hand, and the linked quantities must equal the item's.
class ExportacaoItemTest : public AbasItemTest
{
protected:
    void SetUp() override
    {
        AbasItemTest::SetUp();
        // The tab shows while this setting is 0; the test that sets it to 1 expects the tab
        // hidden. The value therefore works the other way round from what the column's name
        // suggests.
        sql(QStringLiteral("UPDATE nuvra.config_nuvra SET utiliza_exportacao = 0"));
    }

    qint64 itemExportacao(double quantidade)
    {
        const qint64 it = pedidoComItem(quantidade, QStringLiteral("P"), produtoUnidade);
        // Turns the category of the order just created into an indirect export one. The category
        // is found through pedidoAberto, so the item has to be created first, and the window must
        // be opened only afterwards.
        sql(QStringLiteral("UPDATE nuvra_ven.categoria_pedido SET sub_operacao = 'EXP', "
                           "venda_exportacao_indireta = 1 WHERE sequencial_categoria_pedido = "
                           "(SELECT sequencial_categoria_pedido FROM nuvra_ven.pedido WHERE "
                           "sequencial_pedido = $1)"),
            {pedidoAberto});
        return it;
    }

    // Stores a link straight in the table, past the link editor and its checks, with a fixed
    // registration.
    void vinculo(qint64 item, double quantidade)
    {
        sql(QStringLiteral("INSERT INTO nuvra_ven.item_pedido_exportacao (sequencial_item_pedido, "
                           "quantidade_exportada, numero_re) VALUES ($1, $2, 'RE1')"),
            {item, quantidade});
    }
};

struct QuantidadeExportada
{
    const char *nome;
    std::vector<double> vinculos;
    // The word the refusal uses for the linked total compared with the item's quantity, "maior" or
    // "menor".
    const char *palavra; ///< empty: passes
};

class QuantidadeExportadaTest :
    public ExportacaoItemTest,
    public ::testing::WithParamInterface<QuantidadeExportada>
{};

TEST_P(QuantidadeExportadaTest, TheLinksMustMatchTheItem)
{
    const QuantidadeExportada &c = GetParam();
    const qint64 it = itemExportacao(100);
    for (double v : c.vinculos)
        vinculo(it, v);
    naJanelaDoItem(it, [&](TF_DigitacaoPedidoDetalheProduto &d) {
        // naJanelaDoItem does not set up the export tab, so the test must do it before asking
        // about it.
        d.ConfiguraExportacao();
        ASSERT_TRUE(d.ExportacaoIndireta());
        EXPECT_FALSE(d.AdrockDBRadioGroup2->isEnabled());
        EXPECT_TRUE(d.rbManual->isChecked());
        if (!*c.palavra) {
            // The links are already stored when the window opens, so the check is called directly,
            // without going through the link editor.
            EXPECT_NO_THROW(d.validaQuantidadeExpIndireta());
        } else {
            EXPECT_THROW(d.validaQuantidadeExpIndireta(), erp::Abort);
            EXPECT_TRUE(m_dialogs.lastMessage().text.contains(
                QStringLiteral("a quantidade informada que será exportada está ")
                + QString::fromUtf8(c.palavra)))
                << m_dialogs.lastMessage().text.toStdString();
            EXPECT_TRUE(
                m_dialogs.lastMessage().text.contains(QStringLiteral("Quantidade do pedido:100.")));
        }
    });
}

// Against an item of 100: 60 + 40.0004 is 100.0004 and passes once rounded, 60 + 41 is above and
// 60 alone is below. No links at all count as a total of 0 and are refused as too little, not
// skipped.
INSTANTIATE_TEST_SUITE_P(
    Casos,
    QuantidadeExportadaTest,
    ::testing::Values(QuantidadeExportada{"ArredondaParaOItem", {60, 40.0004}, ""},
                      QuantidadeExportada{"Maior", {60, 41}, "maior"},
                      QuantidadeExportada{"Menor", {60}, "menor"},
                      QuantidadeExportada{"SemVinculo", {}, "menor"}),
    [](const auto &info) { return std::string(info.param.nome); });

// A company that does not use export links keeps the tab hidden whatever the category.
TEST_F(ExportacaoItemTest, ACompanyWithoutExportLinksHidesTheTab)
{
    // Overrides the 0 written by SetUp, before the window reads it.
    sql(QStringLiteral("UPDATE nuvra.config_nuvra SET utiliza_exportacao = 1"));
    const qint64 it = itemExportacao(100);
    naJanelaDoItem(it, [&](TF_DigitacaoPedidoDetalheProduto &d) {
        d.ConfiguraExportacao();
        EXPECT_FALSE(d.PageControl1->isTabVisible(d.PageControl1->indexOf(d.TabSheetExport)));
        EXPECT_FALSE(d.ExportacaoIndireta());
        // The item has no links, which would be refused if the export applied. The check passes
        // here because ExportacaoIndireta is false.
        EXPECT_NO_THROW(d.validaQuantidadeExpIndireta());
    });
}

// A link without its export registration, or with nothing exported, is refused in its editor
// and stores nothing; a complete one is stored.
TEST_F(ExportacaoItemTest, TheLinkEditorRefusesIncompleteLinks)
{
    const qint64 it = itemExportacao(100);
    struct Caso
    {
        const char *re;
        const char *quantidade;
        const char *mensagem;
    };
    // The refused cases come first, so the list must be empty after each of them; only the last
    // case may add a row.
    const Caso casos[] = {
        {"",
         "10",
         "Atenção! É obrigatório informar o Número Registro de Exportação (R.E.)! Por favor "
         "verifique!"},
        {"RE9",
         "0",
         "Atenção! A quantidade exportada deve ser maior que zero! Por favor verifique!"},
        {"RE9", "25", ""},
    };
    naJanelaDoItem(it, [&](TF_DigitacaoPedidoDetalheProduto &d) {
        d.ConfiguraExportacao();
        for (const Caso &c : casos) {
            bool recusado = false;
            // Kept as a pointer and compared with the controls reached through d.F_Exportacao, by
            // which the item window still holds the editor after the command returns.
            QWidget *foco = nullptr;
            m_dialogs
                .onModal(QStringLiteral("F_DigitacaoPedidoDetalheProdutoExportacao"),
                         [&](QWidget *w) {
                             auto &e = *static_cast<TF_DigitacaoPedidoDetalheProdutoExportacao *>(w);
                             e.DBEditRE->setText(QString::fromUtf8(c.re));
                             e.DBEditqtd->setText(QString::fromUtf8(c.quantidade));
                             try {
                                 e.B_GravaClick();
                             } catch (const erp::Error &) {
                                 recusado = true;
                                 // Taken before the editor closes, while the focus is still on the
                                 // field that was refused.
                                 foco = e.activeControl();
                                 respondeNao();
                                 return ui::Result::Cancel;
                             }
                             return ui::Result::Ok;
                         });
            d.btnincluiNEEXPClick();
            // A message is expected exactly when the link is to be refused, so an empty one stands
            // for success.
            EXPECT_EQ(recusado, *c.mensagem != 0) << c.re;
            if (*c.mensagem) {
                EXPECT_TRUE(textos().contains(QString::fromUtf8(c.mensagem)))
                    << textos().join(QLatin1Char('|')).toStdString();
                ASSERT_NE(foco, nullptr);
                // If a registration was typed, the quantity was at fault and has the focus;
                // otherwise the focus belongs on the registration.
                EXPECT_EQ(foco,
                          *c.re ? static_cast<QWidget *>(d.F_Exportacao->DBEditqtd)
                                : static_cast<QWidget *>(d.F_Exportacao->DBEditRE));
            }
            // The window's own list is checked on each pass, so a refused row must be gone before
            // the next link is entered.
            EXPECT_EQ(d.Q_ItemPedidoExportacao->recordCount(), *c.mensagem ? 0 : 1);
        }
    });
    // Reads the table after the windows have closed. A stored trace of either refused link would
    // add a second entry to the text.
    EXPECT_EQ(sql(QStringLiteral(
                      "SELECT string_agg(numero_re || ':' || quantidade_exportada::int, ',') "
                      "FROM nuvra_ven.item_pedido_exportacao WHERE sequencial_item_pedido = $1"),
                  {it})
                  .toString(),
              QStringLiteral("RE9:25"));
}

} // namespace
} // namespace erp::test
