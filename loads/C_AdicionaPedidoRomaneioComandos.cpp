// The commands of the load windows that build a load, take orders off it and send it to dispatch.
// Each command asks everything it asks (question, picker, checks, supervisor logins) before it
// writes, and then writes in one transaction under the load's row lock: a stop, a refusal or an
// error leaves nothing behind, and two users working on one load take turns.

#include "loads/C_AdicionaPedidoRomaneio.h"

#include "core/Error.h"
#include "core/Format.h"
#include "db/Database.h"
#include "db/PgTypes.h"
#include "db/Query.h"
#include "forms/BaseForms.h"
#include "frame/Rotinas.h"
#include "frame/U_Datamodule_Library.h"
#include "integrations/U_ExpedicaoNovoConsultaClienteSefaz.h"
#include "loads/U_DigitacaoPedidoSelecionaRomaneio.h"
#include "orders/DialogoGlobal.h"
#include "orders/U_DigitacaoPedido.h"
#include "ui/Dialogs.h"
#include "ui/Grid.h"

#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <algorithm>
#include <set>

using erp::Value;
using erp::db::Query;
using erp::ui::Icon;
using erp::ui::Result;

namespace {

// Used for a picked load that already holds such an order and for both add commands, so a change
// of wording shows in all of those refusals.
const QString M1 = QStringLiteral(
    " É necessário criar um Romaneio para cada Pedido de Representante do tipo Marchant ! ");
const QString M3 = QStringLiteral(
    "O Romaneio já possui um representante Marchant. Crie um novo Romaneio!! ");
const QString SemSelecao = QStringLiteral(
    "Selecione o(s) pedido(s) mantendo a tecla CTRL pressionada e clicando na linha desejada !");

// Returns to the caller once the user presses OK, so the command goes on; `recusa` is the variant
// that ends it.
void mensagem(const QString &texto, Icon icone)
{
    erp::ui::messageDlg(texto, icone, {Result::Ok});
}

// Shows the text and then leaves through `erp::abort`, so code after a call can rely on the tested
// condition being false. When called inside a `transact` block, the writes made so far in that
// block are dropped with it.
[[noreturn]] void recusa(const QString &texto, Icon icone)
{
    mensagem(texto, icone);
    erp::abort();
}

// A null key gives an empty text, the same value that `sequencial_romaneio` uses for "no load", so
// the result can be stored there as it is.
QString textoChave(const Value &v)
{
    return v.isNull() ? QString() : erp::floatToStr(v.toDouble());
}

// Order keys as one bound array parameter.
Value arrayDeChaves(const QList<Value> &chaves)
{
    // One parameter carries any number of keys, so the statement text stays the same whatever the
    // selection size; the statements cast it back with `CAST($n AS numeric[])`.
    return Value(erp::db::pg::arrayLiteral(std::vector<Value>(chaves.begin(), chaves.end())));
}

// The load's row, locked for the command; refused with its message when it is gone.
void travaRomaneio(const Value &romaneio)
{
    // The `FOR UPDATE` lock lasts until the transaction ends, so this has to be called inside
    // `transact`. A second command on the same load waits here until the first commits or rolls
    // back, and then sees its result. No row means the load was deleted in the meantime.
    if (DataBase()
            .exec(QStringLiteral("SELECT 1 FROM nuvra_ven.romaneio WHERE sequencial_romaneio = $1 "
                                 "FOR UPDATE"),
                  {romaneio})
            .rowCount()
        == 0)
        recusa(QStringLiteral("Atenção! O Romaneio (") + textoChave(romaneio)
                   + QStringLiteral(") não existe mais. Verifique!"),
               Icon::Warning);
}

int maiorPosicao(const Value &romaneio)
{
    // An aggregate without `GROUP BY` gives one row even for a load without orders, with a null
    // maximum. That becomes 0, so the first order placed after it gets position 1.
    const Value v = DataBase()
                        .exec(QStringLiteral("select /*PRG# 0231*/ max(ordem_carregamento) "
                                             "ordem_carregamento from nuvra_ven.pedido where "
                                             "sequencial_romaneio = $1"),
                              {romaneio})
                        .value(0, 0);
    return v.isNull() ? 0 : int(v.toInt());
}

// Positions 1, 2, 3… by loading position (unnumbered orders last), then order number.
void renumeraPorPosicao(const Value &romaneio)
{
    // Null and 0 both count as unnumbered and sort as 9999. Orders with positions 2, 0 and 1
    // become 2, 3 and 1. Equal positions fall back to order number, issue date and key, which
    // makes the result repeatable and closes any gaps.
    DataBase().exec(QStringLiteral(
                        "UPDATE /*PRG# 0231*/ nuvra_ven.pedido p SET ordem_carregamento = r.n "
                        "FROM (SELECT sequencial_pedido, row_number() OVER (ORDER BY CASE WHEN "
                        "COALESCE(ordem_carregamento, 0) = 0 THEN 9999 ELSE ordem_carregamento "
                        "END, numero_pedido, data_emissao, sequencial_pedido) n "
                        "FROM nuvra_ven.pedido WHERE sequencial_romaneio = $1) r "
                        "WHERE p.sequencial_pedido = r.sequencial_pedido"),
                    {romaneio});
}

// Positions 1, 2, 3… in the given order, for those of the orders still on the load (another user
// may have taken one off since the list was read); how many they are.
qint64 renumeraNaOrdem(const Value &romaneio, const QList<Value> &pedidos)
{
    // The row numbers are given after the join, so an order that has left the load makes no gap:
    // for keys 50, 70, 60 with 70 gone, 50 gets 1, 60 gets 2 and the result is 2. The caller
    // compares this count with the number of orders on the load to find out whether some were not
    // in its list.
    return DataBase()
        .exec(QStringLiteral(
                  "UPDATE /*PRG# 0231*/ nuvra_ven.pedido p SET ordem_carregamento = x.n "
                  "FROM (SELECT q.sequencial_pedido, row_number() OVER (ORDER BY u.ordem) n "
                  "FROM unnest(CAST($1 AS numeric[])) WITH ORDINALITY u(chave, ordem) "
                  "JOIN nuvra_ven.pedido q ON q.sequencial_pedido = u.chave "
                  "AND q.sequencial_romaneio = $2) x "
                  "WHERE p.sequencial_pedido = x.sequencial_pedido AND p.sequencial_romaneio = $2"),
              {arrayDeChaves(pedidos), romaneio})
        .affectedRows();
}

// Thrown inside a command's transaction when none of its orders could be placed.
struct NenhumColocado
{};

} // namespace

// One order that passed the overdue-customer check, with the authorisation that belongs to it. The
// values are copied here because the check leaves them in fields of the order list that are shared
// by all orders of the command.
struct TCF_AdicionaPedidoRomaneio::Colocacao
{
    Value pedido;
    Value numero;
    QString usuario;
    QDateTime data;
};

// The query asks for a non-null cost object, so an unknown order, an order without a category and
// a category without a cost object all give no row, and the caller gets null for each of them.
Value TCF_AdicionaPedidoRomaneio::BuscaObjetoCusto(const Value &pedido)
{
    const erp::db::Result r = DataBase().exec(
        QStringLiteral("SELECT /*PRG# 0231*/ CODIGO_OBJETO_CUSTO FROM NUVRA_VEN.CATEGORIA_PEDIDO "
                       "C, NUVRA_VEN.PEDIDO P WHERE C.SEQUENCIAL_CATEGORIA_PEDIDO = "
                       "P.SEQUENCIAL_CATEGORIA_PEDIDO AND C.CODIGO_OBJETO_CUSTO IS NOT NULL "
                       "AND P.SEQUENCIAL_PEDIDO = $1"),
        {pedido});
    return r.rowCount() > 0 ? r.value(0, 0) : Value();
}

bool TCF_AdicionaPedidoRomaneio::escolheRomaneio()
{
    // A user without this permission is not asked anything: the short circuit skips the dialog and
    // the command makes a new load. With the permission, Yes also means a new load and No leads to
    // the picker.
    const bool pergunta = temPermissao(QStringLiteral("ALTERAR_PEDIDOS"));
    if (!pergunta
        || erp::ui::messageDlg(QStringLiteral("Deseja gerar um novo romaneio? "),
                               Icon::Confirmation,
                               {Result::Yes, Result::No})
               == Result::Yes)
        return true;
    {
        // The inner block ends the picker's holder before the checks below start. Cancelling
        // aborts the whole add command, not just the choice, and nothing has been written by then.
        DialogoGlobal<TF_DigitacaoPedidoSelecionaRomaneio> picker(this,
                                                                  F_DigitacaoPedidoSelecionaRomaneio);
        picker.dialogo->vFiltroDigitacaoPedido = vFiltro_digitacao_pedido;
        picker.dialogo->showModal();
        if (picker.dialogo->cancela == 1)
            erp::abort();
    }
    // The picker's choice is read back from `sequencial_romaneio`. The integration check comes
    // first and does not return when the user may not change the load.
    const Value chave(sequencial_romaneio.toDouble());
    ValidaRomaneioIntegrado(chave);
    // Counts the orders already on the chosen load whose representative has commission composition
    // 'R' and is the same entity as the customer. A count gives a row even when nothing matches,
    // so reading the first cell needs no test.
    const Value marchant = DataBase()
                               .exec(QStringLiteral(
                                         "SELECT /*PRG# 0231*/ COUNT(1) QUANTIDADE "
                                         "FROM NUVRA_VEN.PEDIDO P "
                                         "JOIN NUVRA_FIN.REPRESENTANTE R ON R.CODIGO_REPRESENTANTE "
                                         "= P.CODIGO_REPRESENTANTE "
                                         "JOIN NUVRA_FIN.TIPO_COMISSAO T ON T.ID_TIPO_COMISSAO = "
                                         "R.ID_TIPO_COMISSAO "
                                         "JOIN NUVRA_FIN.CLIENTE C ON C.CODIGO_CLIENTE = "
                                         "P.CODIGO_CLIENTE "
                                         "WHERE P.SEQUENCIAL_ROMANEIO = $1 AND T.COMPOSICAO = 'R' "
                                         "AND R.ID_ENTIDADE = C.ID_ENTIDADE"),
                                     {chave})
                               .value(0, 0);
    // One such order is enough: a Marchant order has its load to itself, so the chosen load can
    // take no other.
    if (marchant.toInt() > 0)
        recusa(M1, Icon::Error);
    return false;
}

void TCF_AdicionaPedidoRomaneio::b_AdicionaClick()
{
    // These are record indices of the candidate list, not order keys; `adiciona` turns them into
    // keys and other field values.
    const QList<int> selecionados = DBGrid1->selectedRecords();
    if (selecionados.isEmpty())
        recusa(SemSelecao, Icon::Error);
    // The order of this list matters later: it is the order in which overdue customers are checked
    // and in which positions are handed out when the command continues after the load's highest
    // one.
    QList<int> registros = selecionados;
    // The loading window goes through its selection in list order.
    if (m_janela == JanelaRomaneio::Carregamento)
        std::sort(registros.begin(), registros.end());
    adiciona(registros, false);
}

void TCF_AdicionaPedidoRomaneio::b_Adiciona_TodosClick()
{
    // In this window `adiciona` skips its own Marchant refusals for ">>", so the test is made here
    // on the current row's QTDE_MARCHANT: 1 passes, 2 is refused. The active and empty tests come
    // first because there would be no row to read.
    if (m_janela == JanelaRomaneio::Carregamento && Q_Pedidos->isActive() && !Q_Pedidos->isEmpty()
        && Q_Pedidos->fieldByName(QStringLiteral("QTDE_MARCHANT")).asInteger() > 1)
        recusa(M1, Icon::Error);
    // The list as it stands now (its sort or delivery-date filter kept).
    ParametrosPedidos();
    // The indices refer to rows of `Q_Pedidos`, so they are collected after `ParametrosPedidos`
    // has run; collected earlier, they could point to other orders.
    QList<int> registros;
    for (int r = 0; r < Q_Pedidos->recordCount(); ++r)
        registros << r;
    // This marks the rows for the user; what gets placed is decided by `registros`.
    DBGrid1->selectAllRecords();
    adiciona(registros, true);
}

// Works in four stages: the Marchant rule picks the rows, the load is settled, the checks run over
// every row, and one transaction writes. Everything that can open a dialog as part of a check
// comes before the transaction, so no row lock is held while the user answers. The window's state
// is updated after the commit.
void TCF_AdicionaPedidoRomaneio::adiciona(QList<int> registros, bool todos)
{
    const bool carregamento = m_janela == JanelaRomaneio::Carregamento;
    Query &q = *Q_Pedidos;
    // Reads a field of any record by its index without moving the dataset's cursor, so the current
    // row and the grid stay where they are.
    auto valor = [&q](int r, const char *campo) {
        return q.valueAt(r, q.fieldByName(QString::fromLatin1(campo)).index());
    };
    // Both conditions are needed: a key with a closed load list does not count as a load shown,
    // and the command then asks for one again.
    const bool comCarga = !sequencial_romaneio.isEmpty() && Q_Pedido_Romaneio->isActive();
    // The row whose company, issue date, region, freight and cost object a new load takes over:
    // the first of the list for ">>", the current one for ">". A negative index means there is no
    // current row, and the command ends without a message.
    const int referencia = todos ? 0 : q.recNo();
    if (registros.isEmpty() || referencia < 0)
        return;

    // The Marchant rule.
    QList<int> marchant, outros;
    // A row is Marchant when COMPOSICAO is 'R' and QTDE_MARCHANT is above 0; either alone is not
    // enough. Both lists keep the order of `registros`.
    for (const int r : registros) {
        const bool m = valor(r, "COMPOSICAO").toString() == QStringLiteral("R")
                       && valor(r, "QTDE_MARCHANT").toDouble() > 0;
        (m ? marchant : outros) << r;
    }
    QList<int> colocar;
    // The loading window does not split a selection: it goes in whole or is refused. With ">", one
    // Marchant row alone passes, while two of them, or one together with an ordinary row, are
    // refused.
    if (carregamento) {
        if (!todos && (marchant.size() > 1 || (marchant.size() == 1 && registros.size() > 1)))
            recusa(M1, Icon::Error);
        // For a load that already holds a Marchant order, this looks at the composition of the
        // reference row, which for ">" is the current one.
        if (comCarga && !todos
            && Q_Pedido_Romaneio->fieldByName(QStringLiteral("MARCHANT")).asInteger() > 0
            && valor(referencia, "COMPOSICAO").toString() == QStringLiteral("R"))
            recusa(QStringLiteral("O Romaneio já possui um represente Marchant. Crie um novo "
                                  "Romaneio!! "),
                   Icon::Information);
        colocar = registros;
    } else {
        // Each key is followed by ", ", so the list runs straight into the closing words of the
        // message below.
        QString textoMarchant;
        for (const int r : marchant)
            textoMarchant += textoChave(valor(r, "SEQUENCIAL_PEDIDO")) + QStringLiteral(", ");
        const QString m2 = QStringLiteral(" É necessário criar um Romaneio para cada Pedido de "
                                          "Representante do tipo Marchant! Os pedidos: ")
                           + textoMarchant + QStringLiteral("não serão incluidos no romaneio!");
        // Without a load, ordinary rows win over Marchant rows. Selecting 10 (Marchant), 11 and 12
        // reports 10 and places 11 and 12; selecting 10 alone places it on a load of its own; two
        // Marchant rows with nothing else are refused.
        if (!comCarga) {
            if (marchant.size() > 1 && outros.isEmpty())
                recusa(M1, Icon::Error);
            if (!marchant.isEmpty() && !outros.isEmpty())
                mensagem(m2, Icon::Information);
            // When `outros` is empty, exactly one Marchant row is left here: several were refused
            // above and `registros` is not empty.
            colocar = outros.isEmpty() ? marchant.mid(0, 1) : outros;
        } else {
            // A load with a Marchant order takes nothing more, whatever the kind of the new rows.
            if (Q_Pedido_Romaneio->fieldByName(QStringLiteral("MARCHANT")).asInteger() > 0)
                recusa(M3, Icon::Information);
            // The load shown holds ordinary orders, so Marchant rows are reported and left out. If
            // nothing else was selected, there is nothing to place and the command stops.
            if (!marchant.isEmpty()) {
                mensagem(m2, Icon::Information);
                if (outros.isEmpty())
                    erp::abort();
            }
            colocar = outros;
        }
    }

    // The load: the one shown, a new one, or one chosen in the picker.
    bool novo = false;
    if (!comCarga) {
        // A key may be left over while the load list is closed. It is emptied first, so that a
        // value found afterwards comes from the picker.
        sequencial_romaneio.clear();
        novo = escolheRomaneio();
    }
    // Puts the window back to "no load" on every exit from here until the commit is known, be it a
    // return, a refusal or an error; otherwise a key from the picker would stay without its load
    // being shown. It is inactive when a load was already shown, since that one must remain.
    struct Desfaz
    {
        TCF_AdicionaPedidoRomaneio *j;
        bool ativo;
        ~Desfaz()
        {
            if (ativo)
                j->sequencial_romaneio.clear();
        }
    } desfaz{this, !comCarga};

    // The loading window's cost-object check, over every order before any is placed.
    if (carregamento) {
        // The keys are sent in the order of `colocar`, and `WITH ORDINALITY` numbers them, so the
        // order named in the refusal is the first offending one as the user selected them.
        QList<Value> chaves;
        for (const int r : colocar)
            chaves << valor(r, "SEQUENCIAL_PEDIDO");
        // A new load is compared by the cost object of the reference order, the same value the
        // insert below stores in it; an existing load is compared by the one in its row.
        const Value custoCarga = novo ? BuscaObjetoCusto(valor(referencia, "SEQUENCIAL_PEDIDO"))
                                      : DataBase()
                                            .exec(QStringLiteral("SELECT CODIGO_OBJETO_CUSTO FROM "
                                                                 "NUVRA_VEN.ROMANEIO WHERE "
                                                                 "SEQUENCIAL_ROMANEIO = $1"),
                                                  {Value(sequencial_romaneio.toDouble())})
                                            .value(0, 0);
        // Null and 0 are treated as the same cost object. A load without one accepts a category
        // without one, but refuses a category with 12. An order without a category has no row in
        // the join and is not compared.
        const erp::db::Result r = DataBase().exec(
            QStringLiteral("SELECT /*PRG# 0231*/ P.SEQUENCIAL_PEDIDO FROM "
                           "NUVRA_VEN.CATEGORIA_PEDIDO C, NUVRA_VEN.PEDIDO P, "
                           "unnest(CAST($1 AS numeric[])) WITH ORDINALITY X(CHAVE, N) "
                           "WHERE C.SEQUENCIAL_CATEGORIA_PEDIDO = P.SEQUENCIAL_CATEGORIA_PEDIDO "
                           "AND P.SEQUENCIAL_PEDIDO = X.CHAVE "
                           "AND COALESCE(C.CODIGO_OBJETO_CUSTO, 0) <> COALESCE(CAST($2 AS "
                           "numeric), 0) ORDER BY X.N LIMIT 1"),
            {arrayDeChaves(chaves), custoCarga});
        if (r.rowCount() > 0)
            recusa(QStringLiteral("A categoria do pedido (") + textoChave(r.value(0, 0))
                       + QStringLiteral(") não possui o mesmo objeto de custo do romaneio!"),
                   Icon::Error);
    }

    // Each order's overdue-customer check, keeping who authorised it and when.
    std::vector<Colocacao> colocacoes;
    // An order whose customer is refused is skipped and the others go on. The user and date are
    // read right after each check, before the next order's check can replace them.
    TF_DigitacaoPedido &l = lista();
    for (const int r : colocar) {
        if (!l.validaClienteInadimplenteRomaneio(valor(r, "CODIGO_CLIENTE").toDouble(),
                                                 valor(r, "CODIGO_EMPRESA").toDouble()))
            continue;
        colocacoes.push_back({valor(r, "SEQUENCIAL_PEDIDO"),
                              valor(r, "NUMERO_PEDIDO"),
                              l.usuarioInclusaoRomaneio,
                              l.dataInclusaoRomaneio});
    }
    // No order passed, so no load is created. `desfaz` clears a key chosen in the picker on the
    // way out.
    if (colocacoes.empty())
        return;

    // The writes, whole or not at all.
    Value chave = novo ? Value() : Value(sequencial_romaneio.toDouble());
    // Declared outside the transaction so that the skipped order numbers survive a rollback and
    // can still be reported.
    QStringList pulados;
    try {
        DataBase().transact([&] {
            // The key is drawn and the load inserted in the same transaction as the orders, so a
            // failure further down leaves no load without orders behind. `chave` is captured by
            // reference because the window needs the new key after the commit.
            if (novo) {
                chave = Value(ProximoSequencial(QStringLiteral("Nuvra_Ven.SQ_Romaneio")));
                const Value ref = valor(referencia, "SEQUENCIAL_PEDIDO");
                Value frete = valor(referencia, "CODIGO_MODALIDADE_FRETE");
                // The freight comes from the reference order, then from the company's default, and
                // is 0 when the company has no parameters row.
                if (frete.isNull()) {
                    const erp::db::Result p
                        = DataBase().exec(QStringLiteral(
                                              "SELECT /*PRG# 0231*/ P.FRETE_PADRAO FROM "
                                              "NUVRA_VEN.PARAMETROS P WHERE P.CODIGO_EMPRESA = $1"),
                                          {valor(referencia, "CODIGO_EMPRESA")});
                    frete = p.rowCount() > 0 ? p.value(0, 0) : Value(0);
                }
                // The load's departure date starts as the reference order's issue date. The user
                // stored in Usuario_visto matters later: `remove` deletes an emptied load only
                // when that column equals the session user.
                DataBase()
                    .exec(QStringLiteral(
                              "Insert /*PRG# 0231*/ Into Nuvra_Ven.Romaneio "
                              "(Sequencial_Romaneio, Codigo_Empresa, Data, Data_Saida, "
                              "Sequencial_Regiao_Venda, Usuario_visto, codigo_objeto_custo, "
                              "codigo_modalidade_frete) values ($1, $2, localtimestamp(0), $3, "
                              "$4, $5, $6, $7)"),
                          {chave,
                           valor(referencia, "CODIGO_EMPRESA"),
                           valor(referencia, "DATA_EMISSAO"),
                           valor(referencia, "SEQUENCIAL_REGIAO_VENDA"),
                           Value(UsuarioBanco()),
                           BuscaObjetoCusto(ref),
                           frete});
            } else {
                // The lock must come before the highest position is read. Otherwise two users
                // adding to the same load could both continue from the same number.
                travaRomaneio(chave);
            }
            const int maior = maiorPosicao(chave);
            // Where each order goes: continuing after the highest position, or at 0 before the
            // load is renumbered; the loading window's ">" puts every order of the command at
            // one position.
            const bool continua = existe_romaneio == 1 || (comCarga && todos);
            // With `existe_romaneio` at 1 the command continues after the highest position and
            // does not renumber. At 0, a load not shown before is renumbered, and so is a shown
            // one after the first window's ">"; ">>" on a shown load continues instead.
            const bool renumera = existe_romaneio == 0 && (!comCarga || (!todos && !carregamento));
            // In the loading window this is off just for ">>" on a load already shown, where the
            // orders get consecutive positions.
            const bool mesmaPosicao = carregamento && !(comCarga && todos);
            int colocados = 0;
            QList<Value> chaves;
            for (const Colocacao &c : colocacoes) {
                // With a highest position of 4, three orders get 5, 6 and 7. The counter grows
                // only after a successful update, so a skipped order uses up no number. A 0 is
                // provisional and is replaced further down.
                const int posicao = continua && !mesmaPosicao ? maior + colocados + 1 : 0;
                // The candidate list may be out of date, so the stored row decides: an order that
                // meanwhile joined a load or was cancelled matches nothing and is skipped. Without
                // these conditions the update would pull it off another user's load.
                const qint64 linhas
                    = DataBase()
                          .exec(QStringLiteral(
                                    "update /*PRG# 0231*/ nuvra_ven.pedido set "
                                    "sequencial_romaneio = $1, usuario_inclusao_romaneio = $2, "
                                    "data_inclusao_romaneio = $3, ordem_carregamento = $4 "
                                    "where sequencial_pedido = $5 and sequencial_romaneio is null "
                                    "and situacao <> 'C'"),
                                {chave, Value(c.usuario), Value(c.data), Value(posicao), c.pedido})
                          .affectedRows();
                if (linhas == 0) {
                    pulados << textoChave(c.numero);
                    continue;
                }
                ++colocados;
                chaves << c.pedido;
            }
            // Leaving by exception makes the transaction roll back, which also removes a load
            // inserted above. The catch outside is empty because the message about the skipped
            // orders tells the user what happened.
            if (colocados == 0)
                throw NenhumColocado{};
            // Reached in the loading window for an existing load, whether picked or shown, but not
            // for one to be renumbered. With 4 as the highest position and three orders placed,
            // all three get 7. When `existe_romaneio` is 0 the position is the number of orders
            // now on the load, the new ones included.
            if (mesmaPosicao && !(renumera && !comCarga)) {
                const Value posicao(
                    existe_romaneio == 1
                        ? maior + colocados
                        : int(DataBase()
                                  .exec(QStringLiteral("SELECT count(*) FROM nuvra_ven.pedido "
                                                       "WHERE sequencial_romaneio = $1"),
                                        {chave})
                                  .value(0, 0)
                                  .toInt()));
                // Works on the keys that were really placed; a skipped order belongs to another
                // load or is cancelled and must keep its position.
                DataBase().exec(QStringLiteral("update /*PRG# 6544*/ nuvra_ven.pedido set "
                                               "ordem_carregamento = $1 where sequencial_pedido = "
                                               "ANY (CAST($2 AS numeric[]))"),
                                {posicao, arrayDeChaves(chaves)});
            } else if (renumera) {
                renumeraPorPosicao(chave);
            }
        });
    } catch (const NenhumColocado &) {
    }
    // Shown after the transaction has ended, so the load is not locked while the message is open.
    if (!pulados.isEmpty())
        mensagem(QStringLiteral("Os pedidos a seguir já estão em outro romaneio ou foram "
                                "cancelados e não foram incluídos: ")
                     + pulados.join(QStringLiteral(", ")) + QStringLiteral("."),
                 Icon::Information);
    // Equal sizes mean that no order was placed and the transaction was rolled back. The candidate
    // list is refreshed to drop the stale rows, and a load that was already shown stays as it was.
    if (pulados.size() == int(colocacoes.size())) {
        ParametrosPedidos();
        return;
    }
    // From here on the load is committed, so its key must stay in the window.
    desfaz.ativo = false;
    sequencial_romaneio = textoChave(chave);
    GroupBox_Romaneio->setTitle(QStringLiteral(" Romaneio Número - ") + sequencial_romaneio);
    ParametrosPedidos();
    AbreRomaneio();
    // After adding to a load already on screen, the cursor goes to the last row of the reopened
    // list.
    if (comCarga)
        Q_Pedido_Romaneio->last();
    AtualizaPeso();
    // While a load is shown, the exit button is off and sending is on; `semRomaneio` and a
    // completed send turn both round again.
    B_Sair->setEnabled(false);
    b_enviar->setEnabled(true);
}

void TCF_AdicionaPedidoRomaneio::b_RemoveClick()
{
    const QList<int> registros = DBGrid2->selectedRecords();
    // A closed load list gets the same refusal as an empty selection, so `remove` is not called
    // without rows from here.
    if (registros.isEmpty() || !Q_Pedido_Romaneio->isActive())
        recusa(SemSelecao, Icon::Error);
    remove(registros, false);
}

void TCF_AdicionaPedidoRomaneio::b_Remove_TodosClick()
{
    QList<int> registros;
    // With the list closed, `registros` stays empty; `remove` then writes nothing and just resets
    // the window.
    if (Q_Pedido_Romaneio->isActive()) {
        const int expedido = Q_Pedido_Romaneio->fieldByName(QStringLiteral("QDTE_EXPEDIDO")).index();
        for (int r = 0; r < Q_Pedido_Romaneio->recordCount(); ++r)
            // The loading window leaves orders with lot rows on the load.
            if (m_janela == JanelaRomaneio::Adiciona
                || Q_Pedido_Romaneio->valueAt(r, expedido).toDouble() <= 0)
                registros << r;
    }
    DBGrid2->selectAllRecords();
    remove(registros, true);
}

// Takes the orders off, renumbers those left and deletes the load when none is left, all in one
// transaction. With no rows to take off it skips the database part and only brings the window up
// to date.
void TCF_AdicionaPedidoRomaneio::remove(const QList<int> &registros, bool todos)
{
    const bool carregamento = m_janela == JanelaRomaneio::Carregamento;
    Query &q = *Q_Pedido_Romaneio;
    const Value chave(sequencial_romaneio.toDouble());
    // `ficam` holds the rows not being removed in the order of the load list, which becomes their
    // new loading order.
    QList<Value> pedidos, ficam;
    if (q.isActive()) {
        const int indice = q.fieldByName(QStringLiteral("SEQUENCIAL_PEDIDO")).index();
        for (const int r : registros)
            pedidos << q.valueAt(r, indice);
        for (int r = 0; r < q.recordCount(); ++r)
            if (!registros.contains(r))
                ficam << q.valueAt(r, indice);
    }
    bool vazio = false;
    if (!pedidos.isEmpty()) {
        // The first window passes its keys through the rows of `nuvra.clausula_in` with `chave` 0.
        // They are cleared before and after use, since keys left from another command would join
        // the removal.
        if (!carregamento)
            LimpaClausulaIn(0);
        DataBase().transact([&] {
            // The load's row is locked first and the order rows after it, sorted by key, so that
            // overlapping removals take their locks in the same sequence.
            travaRomaneio(chave);
            // The stored rows decide, not the grid's copy: their state, and whether they are
            // still on this load.
            const erp::db::Result linhas
                = DataBase().exec(QStringLiteral(
                                      "SELECT sequencial_pedido, situacao FROM nuvra_ven.pedido "
                                      "WHERE sequencial_pedido = ANY (CAST($1 AS numeric[])) "
                                      "ORDER BY sequencial_pedido FOR UPDATE"),
                                  {arrayDeChaves(pedidos)});
            // One order in state 'F' refuses the whole removal, not just that order. The refusal
            // leaves the transaction before any order has been updated.
            for (const Value &p : pedidos)
                for (int i = 0; i < linhas.rowCount(); ++i)
                    if (linhas.value(i, 0).toDouble() == p.toDouble()
                        && linhas.value(i, 1).toString() == QStringLiteral("F"))
                        recusa(QStringLiteral("Operação não Permitida! O Pedido (") + textoChave(p)
                                   + QStringLiteral("), está Faturado!"),
                               Icon::Error);
            // Both forms have the same effect and differ in how the keys reach the statement. The
            // condition on the load's key leaves alone an order that has moved to another load
            // since the list was read.
            if (carregamento) {
                DataBase().exec(QStringLiteral("update /*PRG# 6544*/ nuvra_ven.pedido set "
                                               "sequencial_romaneio = NULL, ordem_carregamento = 0 "
                                               "where sequencial_pedido = ANY (CAST($1 AS "
                                               "numeric[])) and sequencial_romaneio = $2"),
                                {arrayDeChaves(pedidos), chave});
            } else {
                for (const Value &p : pedidos)
                    InsereClausulaIn(0, p);
                DataBase().exec(QStringLiteral("update /*PRG# 0231*/ nuvra_ven.pedido set "
                                               "sequencial_romaneio = NULL, ordem_carregamento = 0 "
                                               "where sequencial_pedido in (select numero from "
                                               "nuvra.clausula_in where chave = 0) and "
                                               "sequencial_romaneio = $1"),
                                {chave});
            }
            // Counted in the table and not in the grid, because another user may have added orders
            // that this window does not show; such a load must not be treated as empty.
            const int restantes = int(DataBase()
                                          .exec(QStringLiteral("SELECT count(*) FROM "
                                                               "nuvra_ven.pedido WHERE "
                                                               "sequencial_romaneio = $1"),
                                                {chave})
                                          .value(0, 0)
                                          .toInt());
            // The call inside the comparison does the renumbering itself. If it numbers 2 orders
            // while 3 remain, one of them is not in this window's list, and the second pass gives
            // the whole load distinct positions.
            if (restantes > 0) {
                // The orders left, in the load list's order, then any another user added.
                if (restantes > renumeraNaOrdem(chave, ficam))
                    renumeraPorPosicao(chave);
            } else {
                // The delete has its own conditions: no orders, no rows in item_romaneio, and the
                // load belonging to the session user. If one fails, the load's row stays in the
                // table, but the window is still left without a load.
                vazio = true;
                DataBase().exec(
                    QStringLiteral(
                        "delete /*PRG# 0231*/ from nuvra_ven.romaneio r where not exists (select 1 "
                        "from nuvra_ven.pedido where sequencial_romaneio = r.sequencial_romaneio) "
                        "and not exists (select 1 from nuvra_ven.item_romaneio where "
                        "sequencial_romaneio = r.sequencial_romaneio) and r.usuario_visto = "
                        "CAST(session_user AS varchar) and r.sequencial_romaneio = $1"),
                    {chave});
            }
            if (!carregamento)
                LimpaClausulaIn(0);
        });
    }
    // Refreshed even when a load stays open, because the orders taken off can be candidates again.
    ParametrosPedidos();
    if (todos || vazio) {
        semRomaneio();
        return;
    }
    AbreRomaneio();
    AtualizaPeso();
}

// The list is closed and the key emptied together, since the add commands and the closing question
// judge by these two whether a load is shown.
void TCF_AdicionaPedidoRomaneio::semRomaneio()
{
    Q_Pedido_Romaneio->close();
    sequencial_romaneio.clear();
    Label4->setText(QStringLiteral("0"));
    Label5->setText(QStringLiteral("0.000"));
    GroupBox_Romaneio->setTitle(QStringLiteral("Romaneio"));
    B_Sair->setEnabled(true);
    b_enviar->setEnabled(false);
    b_Remove->setEnabled(false);
    b_Remove_Todos->setEnabled(false);
    VerificaRomaneiosAbertos();
}

void TCF_AdicionaPedidoRomaneio::b_EnviarClick()
{
    const bool carregamento = m_janela == JanelaRomaneio::Carregamento;
    // Without a load there is nothing to send, and the command ends without a message.
    if (sequencial_romaneio.isEmpty())
        return;
    const Value chave(sequencial_romaneio.toDouble());
    TF_DigitacaoPedido &l = lista();
    // A failed freight check stops the send before the registry is consulted; no text is shown
    // from here.
    if (!l.ValidaTipoFretePedidoRomaneio(chave.toDouble()))
        erp::abort();
    // The orders the registry check looks at; the send refuses a load changed meanwhile.
    auto pedidosDaCarga = [&chave] {
        // Joins the keys in ascending order, so the text depends on which orders are on the load
        // and not on their positions: 12 and 7 give "7,12" either way. Moving an order does not
        // count as a change, while adding or removing one does.
        const erp::db::Result r = DataBase().exec(
            QStringLiteral(
                "SELECT string_agg(sequencial_pedido::text, ',' ORDER BY "
                "sequencial_pedido) FROM nuvra_ven.pedido WHERE sequencial_romaneio = $1"),
            {chave});
        return r.value(0, 0).toString();
    };
    // Taken before the consultation starts, so that a change made while it runs is noticed by the
    // second reading.
    const QString conferidos = pedidosDaCarga();
    {
        DialogoGlobal<TF_ExpedicaoNovoConsultaClienteSefaz>
            consulta(this, F_ExpedicaoNovoConsultaClienteSefaz);
        consulta.dialogo->gerenciaConsultaClienteSefaz(chave.toDouble());
        // A blocked customer refuses the whole load and cannot be overridden here, unlike the
        // orders that could not be consulted.
        if (consulta.dialogo->bloqueado)
            recusa(QStringLiteral("OPERAÇÃO NÃO PERMITIDA! O Romaneio (") + textoChave(chave)
                       + QStringLiteral(") possui Cliente(s) Bloqueado(s). ") + QStringLiteral("\r")
                       + consulta.dialogo->sMsg,
                   Icon::Error);
        // Orders without an answer need two consents: the user's Yes and then
        // `validarPedidosSemConsulta`. Missing either one aborts before this command has written
        // anything.
        if (consulta.dialogo->qtdeNaoConsultado > 0) {
            if (erp::ui::messageDlg(QStringLiteral("Existem pedidos que não puderam ser "
                                                   "consultados na Sefaz. Deseja Liberar o "
                                                   "Romaneio para Expedição?"),
                                    Icon::Confirmation,
                                    {Result::Yes, Result::No})
                != Result::Yes)
                erp::abort();
            if (!consulta.dialogo->validarPedidosSemConsulta())
                erp::abort();
        }
    }
    const QString observacoes = Edit1->text();
    DataBase().transact([&] {
        // The add and remove commands take the same lock, so between the comparison below and the
        // commit they cannot change the orders of this load.
        travaRomaneio(chave);
        if (pedidosDaCarga() != conferidos)
            recusa(QStringLiteral("Atenção! O Romaneio (") + textoChave(chave)
                       + QStringLiteral(") foi alterado por outro usuário durante a consulta na "
                                        "Sefaz. Envie novamente."),
                   Icon::Warning);
        if (!carregamento) {
            // The company must have a parameters row, since without it the loading order to send
            // is undefined; the refusal also undoes the transaction.
            const erp::db::Result p
                = DataBase().exec(QStringLiteral(" select /*PRG# 0231*/ utiliza_ordem_entrega from "
                                                 "nuvra_ven.parametros where codigo_empresa = $1 "),
                                  {l.EmpresaSelecionada()});
            if (p.rowCount() == 0)
                recusa(QStringLiteral("É necessário configurar o tipo da ordem do romaneio ")
                           + QStringLiteral("\r")
                           + QStringLiteral("no programa de parâmetros de vendas. "),
                       Icon::Warning);
            // With the parameter at 1, positions 1, 2, 3 become 3, 2, 1, and orders sharing a
            // position are separated by key. Any other value sends the positions as they are. This
            // is in the same transaction as the mark, so a failed send does not leave the order
            // reversed.
            if (p.value(0, 0).toInt() == 1)
                DataBase().exec(QStringLiteral(
                                    "UPDATE /*PRG# 0231*/ nuvra_ven.pedido p SET "
                                    "ordem_carregamento = r.n FROM (SELECT sequencial_pedido, "
                                    "row_number() OVER (ORDER BY ordem_carregamento DESC, "
                                    "sequencial_pedido) n FROM nuvra_ven.pedido WHERE "
                                    "sequencial_romaneio = $1) r WHERE p.sequencial_pedido = "
                                    "r.sequencial_pedido"),
                                {chave});
        }
        // An empty observation is stored as null, not as an empty text.
        const qint64 linhas = DataBase()
                                  .exec(QStringLiteral(
                                            "update /*PRG# 0231*/ nuvra_ven.romaneio set "
                                            "expedido = 1, observacoes = $1 where "
                                            "sequencial_romaneio = $2"),
                                        {observacoes.isEmpty() ? Value() : Value(observacoes),
                                         chave})
                                  .affectedRows();
        // Anything but one updated row is an error, and throwing it here also undoes the reversal
        // above.
        if (linhas != 1)
            throw erp::Error(QStringLiteral("Atenção! O Romaneio (") + textoChave(chave)
                             + QStringLiteral(") não existe mais. Verifique!"));
    });
    // Reached only after the commit: a refusal or an error above leaves the load, its key and the
    // typed observation in the window for another try.
    GroupBox_Romaneio->setTitle(QStringLiteral("Romaneio"));
    B_Sair->setEnabled(true);
    b_enviar->setEnabled(false);
    VerificaRomaneiosAbertos();
    Q_Pedido_Romaneio->close();
    sequencial_romaneio.clear();
    Edit1->clear();
}

void TCF_AdicionaPedidoRomaneio::FormCloseQuery(bool &CanClose)
{
    // With no load, or one without rows, `CanClose` keeps the value the caller gave it.
    if (!Q_Pedido_Romaneio->isActive() || Q_Pedido_Romaneio->isEmpty())
        return;
    if (m_janela == JanelaRomaneio::Carregamento) {
        CanClose = false;
        return;
    }
    // A stop or an error of either road keeps the window open on its load.
    CanClose = false;
    // No removes the orders through the same path as "<<", including its refusal when one of them
    // is already invoiced.
    if (erp::ui::messageDlg(QStringLiteral("Deseja enviar o romaneio gerado para expedição ?"),
                            Icon::Confirmation,
                            {Result::Yes, Result::No})
        == Result::Yes)
        b_EnviarClick();
    else
        b_Remove_TodosClick();
    // A command that stops leaves by exception and skips this line, so the `false` set before the
    // question stands.
    CanClose = true;
}
